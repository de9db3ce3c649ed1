// A file that is written completely or not at all, so that neither the host
// nor a later run ever takes a half-written file for a whole one, and a file
// it replaces stays whole until the new one is.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/text_file.h"

class CompleteFile {
 public:
  enum class Kind {
    // A new file: created only when no file of that name is there, so that
    // two programs never write into one file.
    New,
    // A file that replaces whatever has its name: written under a temporary
    // name beside it and renamed over it once complete.
    Replacing,
  };

  CompleteFile() = default;
  ~CompleteFile();  // what was neither committed nor abandoned is abandoned
  CompleteFile(const CompleteFile&) = delete;
  CompleteFile& operator=(const CompleteFile&) = delete;

  // False (nothing created) when the file can't be made, or for New when a
  // file of that name exists.
  bool Open(Platform& platform, const std::string& path, Kind kind);
  bool IsOpen() const { return text_.IsOpen(); }
  TextFile& Text() { return text_; }
  bool Write(const std::string& text) { return text_.Write(text); }

  // Closes the file and, when every write and the close succeeded, puts it
  // in place. Otherwise deletes what was written and returns false.
  bool Commit();
  // Deletes what was written.
  void Abandon();

  // The temporary name under which a Replacing file is written.
  static std::string TemporaryPathFor(const std::string& path);

 private:
  Platform* platform_ = nullptr;
  std::string path_;     // where the file is to be
  std::string writing_;  // where it is being written
  TextFile text_;
};
