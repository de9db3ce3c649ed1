// The end of a decode or a correction: the complete metafile becomes the
// decoded file under a name that is safe to write, and the files kept for
// it (parts, correction files, error reports) go.
#include <cctype>

#include "engine_internal.h"
#include "names.h"

namespace sevenplus {

// Writes the success line ("Decoding" or "Correction" successful) and
// gives the complete metafile (on the disk already) the decoded file's
// name. Deletes nothing: the caller deletes the sources only once this
// holds. The success line lands first: a call ended between the two leaves
// a success line whose file is not there, which its reader does not take,
// and the metafile with all the sources, which the next call delivers. If
// the success line did not land, nothing is renamed; if the rename fails,
// the success line is taken back.
bool Engine::Deliver(const std::string& metaPath, const std::string& target, const Pending& pending, const char* what) {
  if (os::IsFile(target)) report_.Line(Fmt("Replaced the existing '%s'.", target.c_str()));
  if (pending.timestamp) os::SetDosTime(metaPath, pending.timestamp);
  report_.Line();
  if (!report_.Success(Fmt("%s successful! '%s', %lld bytes.", what, target.c_str(),
                           static_cast<long long>(pending.geometry.size)))) {
    report_.Alert("7plus.out cannot be written, so the decoded file was not made. Stopped.");
    return false;
  }
  // On the disk before the caller deletes the sources.
  if (os::RenameSynced(metaPath, target)) return true;
  report_.Retract();
  report_.Alert(Fmt("'%s' cannot be written. Stopped.", target.c_str()));
  return false;
}

// The name a finished file gets: the wanted name if the rule for decoded
// files accepts it, else a safe name made from the header's 8.3 name.
std::string Engine::Target(const std::string& wanted, const Pending& pending) {
  return IsDecodedFileName(wanted) ? wanted : SafeFileName(pending.name83);
}

std::string WrittenName(const std::string& name) {
  // The servers store and hand over names without blanks or commas only:
  // a name with one is no decode's working file ("Report, final draft.pdf").
  if (name.find_first_of(" ,") != std::string::npos) return name;
  std::string low = Lower(name);
  // An earlier engine wrote the index and the error report as NAME.new first.
  if (low.size() > 4 && low.compare(low.size() - 4, 4, ".new") == 0) low.resize(low.size() - 4);
  const std::size_t dot = low.rfind('.');
  if (dot == std::string::npos || low.size() - dot != 4) return name;
  const std::string ext = low.substr(dot + 1);
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (ext == "7pl" || ext == "7mf" || ext == "7ix" || ext == "err" || ext == "cor" ||
      ((ext[0] == 'p' || ext[0] == 'c' || ext[0] == 'e') && hex(ext[1]) && hex(ext[2])))
    return "_" + name;
  return name;
}

// With -k: the parts (when `parts` is given), the correction files and the
// error reports of the file go; -ka goes on past gaps in their numbers.
void Engine::DeleteAfterSuccess(const std::string& folder, const std::string& base, int parts) {
  Folder dir(folder);
  if (parts > 0) dir.DeleteSeries(base, ".7pl", 'p', parts, false);
  dir.DeleteSeries(base, ".cor", 'c', 255, !options_.killAll);
  Folder here("");
  here.DeleteSeries(base, ".err", 'e', 255, !options_.killAll);
  if (!folder.empty()) dir.DeleteSeries(base, ".err", 'e', 255, !options_.killAll);
  report_.Line("Removed the files that are no longer needed.");
}

}  // namespace sevenplus
