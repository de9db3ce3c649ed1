/*
 * Open starts a fresh work file. Commit renames it over the target only when the writes, the close
 * and the optional sync all succeeded. Abandon, or the destructor, deletes it.
 */
#include "common/complete_file.h"

#include "common/failure.h"

CompleteFile::~CompleteFile() { Abandon(); }

std::string CompleteFile::TemporaryPathFor(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  // "C:\\send\\a.txt" gives "C:\\send\\~$a.txt", and a bare name just gets the prefix.
  return path.substr(0, nameStart) + "~$" + path.substr(nameStart);
}

bool CompleteFile::Open(Platform& platform, const std::string& path, const std::string& workPath) {
  Abandon();
  platform_ = &platform;
  path_ = path;
  writing_ = workPath.empty() ? TemporaryPathFor(path) : workPath;
  if (text_.Open(platform, writing_, FileMode::Write)) return true;
  platform_ = nullptr;
  return false;
}

bool CompleteFile::Commit(bool sync) {
  if (!platform_) return false;
  File* file = text_.Raw();
  bool complete = file && !text_.Failed() && (!sync || file->Sync());
  // Close runs even after an earlier failure, so the file is never left open.
  complete = text_.Close() && complete;
  if (complete) complete = platform_->Rename(writing_, path_);
  if (!complete) DeleteBestEffort(*platform_, writing_);
  // A null platform marks the file as finished, so the destructor's Abandon deletes nothing
  // afterwards.
  platform_ = nullptr;
  return complete;
}

void CompleteFile::Abandon() {
  if (!platform_) return;
  text_.Close();
  DeleteBestEffort(*platform_, writing_);
  platform_ = nullptr;
}
