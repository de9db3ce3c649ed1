// What both servers do with a file the 7PLUS engine put together: read its
// name from the engine's report, file it into 7decode, and log the event
// in the host's 7PLUS log. Each server words its note and log lines itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/server_run.h"
#include "platform/platform.h"

// The name in the first line of the engine's report that holds `marker`
// ("Decoding successful!"), letter case kept: from after the line's first
// "'" to the "', " before the byte count. A line without them names nothing
// and is passed over.
std::optional<std::string> FindSuccessName(Platform& platform, const std::string& reportPath,
                                           const std::string& marker);

struct FiledFile {
  enum class Outcome {
    Moved,          // copied whole into 7decode, removed from the extract folder
    MovedCopyKept,  // copied whole into 7decode; the received copy couldn't be removed
    LeftAsExisting, // 7decode holds one of that name and overwriting is off
    NotOpened,      // the file or the target couldn't be opened: nothing copied
    NotCopied,      // the copy failed part way: 7decode is as it was
  };
  Outcome outcome = Outcome::NotOpened;
  std::string folder;  // where the file lies afterwards
  std::string target;  // hostRoot\7decode\name
};

// Files the decoded file `name` from the extract folder into 7decode. A file
// of its name there is replaced only once the copy is whole, and the
// received copy goes only then.
FiledFile FileDecodedFile(Platform& platform, const std::string& hostRoot,
                          const std::string& extractFolder, const std::string& name,
                          bool overwrite, std::size_t block);

// The line that tells the operator (and the debug log) that the received
// copy of a file filed into 7decode is still in the extract folder too.
std::string CopyKeptLine(const std::string& extractFolder, const std::string& name);

// Appends one line to 7pluslog.txt in the host root; false when it can't be
// added.
bool AppendSevenPlusLog(Platform& platform, const std::string& hostRoot, const std::string& line);

// Changes into a folder for the engine and back when it goes. The engine
// deletes files in whatever folder is current: callers run it only when
// Entered().
class InFolder {
 public:
  InFolder(Platform& platform, const std::string& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  bool Entered() const { return entered_; }
  // False when the change back failed (the destructor tries it once).
  bool Leave();

 private:
  Platform& platform_;
  std::string previous_;
  bool entered_ = false;
};
