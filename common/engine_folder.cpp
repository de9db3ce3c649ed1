#include "common/engine_folder.h"

#include "common/failure.h"
#include "platform/ascii.h"

EngineFolder::EngineFolder(Platform& platform, std::string folder)
    : platform_(platform),
      folder_(std::move(folder)),
      previous_(platform.CurrentFolder()),
      previousDrive_(platform.CurrentDrive()) {
  if (folder_.size() == 2 && folder_[1] == ':') folder_ += '\\';
  if (!platform_.SetCurrentFolder(folder_)) return;
  changed_ = true;
  const bool onDrive = folder_.size() > 1 && folder_[1] == ':';
  entered_ = !onDrive || platform_.SetCurrentDrive(UpperAscii(folder_[0]));
}

// Every caller leaves with Leave() and logs what failed; this only keeps the
// process out of the folder should one return without.
EngineFolder::~EngineFolder() {
  if (changed_) (void)Leave();
}

std::string EngineFolder::Leave() {
  if (!changed_) return std::string();
  changed_ = entered_ = false;
  std::string failed;
  if (previousDrive_ != 0 && !platform_.SetCurrentDrive(previousDrive_))
    failed += std::string("Couldn't change back to drive ") + previousDrive_ + ":\n" + ReasonLine();
  if (!platform_.SetCurrentFolder(previous_)) failed += "Couldn't change back into " + previous_ + "\n" + ReasonLine();
  return failed;
}

InExtractFolder::InExtractFolder(ServerRun& run) : run_(run), folder_(run.Os(), run.env.extractFolder) {
  // The engine deletes the parts it used in whatever folder is current: it
  // must never run anywhere else.
  if (!folder_.Entered()) run_.Log("Couldn't change into " + run.env.extractFolder + ": the engine is not run\n" + ReasonLine());
}

InExtractFolder::~InExtractFolder() {
  const std::string failed = folder_.Leave();
  if (!failed.empty()) run_.Log("Couldn't change back from " + run_.env.extractFolder + "\n" + ReasonLines(failed));
}

std::string EngineArgument(const std::string& nativePath) {
  return nativePath.find(' ') == std::string::npos ? nativePath : "\"" + nativePath + "\"";
}

std::string WithSeparator(const std::string& nativeFolder) {
  const bool backslashes =
      nativeFolder.find('\\') != std::string::npos || (nativeFolder.size() > 1 && nativeFolder[1] == ':');
  return nativeFolder + (backslashes ? '\\' : '/');
}
