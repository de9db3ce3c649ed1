// A file that replaces whatever has its name once it is complete, so that
// neither the host nor a later run ever takes a half-written file for a
// whole one, and the file it replaces stays whole until then. It is written
// under a work name (in the station's work folder, or beside the file when
// there is none), put on the disk, and then renamed over the file.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/text_file.h"

class CompleteFile {
 public:
  CompleteFile() = default;
  ~CompleteFile();  // what was neither committed nor abandoned is abandoned
  CompleteFile(const CompleteFile&) = delete;
  CompleteFile& operator=(const CompleteFile&) = delete;

  // Starts writing the file for `path` under `workPath` ("~$<name>" beside
  // the file when empty); a work file a killed run left is written over.
  // False (nothing created) when the work file can't be made.
  [[nodiscard]] bool Open(Platform& platform, const std::string& path, const std::string& workPath = std::string());
  bool IsOpen() const { return text_.IsOpen(); }
  TextFile& Text() { return text_; }
  bool Write(const std::string& text) { return text_.Write(text); }

  // Closes the file and, when every write, the close and putting it on the
  // disk succeeded, renames it over `path`. Otherwise deletes what was
  // written and returns false. A file that says no more than its absence
  // would after a power cut need not be put on the disk first (`sync`).
  [[nodiscard]] bool Commit(bool sync = true);
  // Deletes what was written.
  void Abandon();

  // The temporary name beside a file.
  static std::string TemporaryPathFor(const std::string& path);

 private:
  Platform* platform_ = nullptr;
  std::string path_;     // where the file is to be
  std::string writing_;  // where it is being written
  TextFile text_;
};
