// The 7PLUS engine works in the process's current folder: it writes its
// report 7plus.out there and deletes the files it used up. Every engine call
// of both servers runs in the folder it belongs to, entered and left the
// one way written here (folder and drive, each change checked), and is
// handed the system's own paths.
#pragma once

#include <string>

#include "common/server_run.h"
#include "platform/platform.h"

// Changes into a folder (and onto its drive) for the engine, and back to
// the drive and folder the run was in. The engine must run only when
// Entered().
class EngineFolder {
 public:
  // "D:" alone is taken as the drive's root.
  EngineFolder(Platform& platform, std::string folder);
  ~EngineFolder();  // leaves, when Leave was not called
  EngineFolder(const EngineFolder&) = delete;
  EngineFolder& operator=(const EngineFolder&) = delete;

  bool Entered() const { return entered_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Previous() const { return previous_; }
  // Back to the drive, then the folder, the run was in (also after an
  // entry that failed half way). The debug log's lines for what failed
  // ("Couldn't change back to drive C:"), each with the system's reason on
  // the line after it; empty when all went well.
  [[nodiscard]] std::string Leave();

 private:
  Platform& platform_;
  std::string folder_;
  std::string previous_;
  char previousDrive_ = 0;
  bool changed_ = false;  // something of the entry took place: Leave has work
  bool entered_ = false;
};

// The run's extract folder (7extract) for an engine call on a file a
// message carried: the debug log says, in the servers' shared words, when
// the engine is not run or the change back failed.
class InExtractFolder {
 public:
  explicit InExtractFolder(ServerRun& run);
  ~InExtractFolder();
  bool Entered() const { return folder_.Entered(); }

 private:
  ServerRun& run_;
  EngineFolder folder_;
};

// How the engine, which takes the system's own paths, is handed one: in
// quotes when it holds a blank.
std::string EngineArgument(const std::string& nativePath);
// A native folder path with the separator its form uses after it
// ("C:\x\" or "/x/"), for a name to follow.
std::string WithSeparator(const std::string& nativeFolder);
