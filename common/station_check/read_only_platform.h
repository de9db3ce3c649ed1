// The station as a check sees it: the platform of a run, with every read
// passed through and every change refused. The check reads the station with
// the runs' own readers through it, so that it writes nothing but its
// report (which goes through the real platform), and the boxes those readers
// would show a waiting operator are kept for the report instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

class ReadOnlyPlatform : public Platform {
 public:
  explicit ReadOnlyPlatform(Platform& inner) : inner_(inner) {}

  struct Box {
    std::string text;
    std::string caption;
  };
  // The boxes a reader asked for, in order.
  std::vector<Box> boxes;

  LocalTime Now() override { return inner_.Now(); }
  void Sleep(int) override {}
  void SetStatusTitle(const std::string&) override {}
  void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon) override {
    boxes.push_back({text, caption});
  }
  [[nodiscard]] std::unique_ptr<StartedProgram> StartHidden(const std::string&, const std::vector<std::string>&) override {
    return nullptr;
  }
  std::string ReadProfileString(const std::string& section, const std::string& key,
                                const std::string& fallback, const std::string& iniPath) override {
    return inner_.ReadProfileString(section, key, fallback, iniPath);
  }

  // The check stays inside the station: once given its folder, a file or
  // folder written inside it that a link leads out of it is neither read
  // nor listed (it is not there, as far as the check goes).
  void KeepInside(const std::string& stationFolder) { inside_ = stationFolder; }

  // Only for reading; any other mode is refused.
  [[nodiscard]] std::unique_ptr<File> Open(const std::string& path, FileMode mode) override;
  [[nodiscard]] bool Exists(const std::string& path) override { return inner_.Exists(path); }
  [[nodiscard]] bool Delete(const std::string&) override { return false; }
  [[nodiscard]] bool Rename(const std::string&, const std::string&) override { return false; }
  [[nodiscard]] PlaceOutcome PlaceNew(const std::string&, const std::string&) override { return PlaceOutcome::Failed; }
  [[nodiscard]] bool IsLink(const std::string& path) override { return inner_.IsLink(path); }
  [[nodiscard]] bool SyncFolder(const std::string&) override { return true; }  // it changed nothing
  [[nodiscard]] bool LeadsOutOf(const std::string& path, const std::string& folder) override {
    return inner_.LeadsOutOf(path, folder);
  }
  [[nodiscard]] bool SameFile(const std::string& a, const std::string& b) override { return inner_.SameFile(a, b); }
  // Locks a lock file that is there; never makes one (one that isn't there
  // is unusable here).
  [[nodiscard]] LockAttempt TryLock(const std::string& path) override;
  [[nodiscard]] bool CreateFolder(const std::string&) override { return false; }
  [[nodiscard]] bool CanWriteIn(const std::string& folder) override { return inner_.CanWriteIn(folder); }
  [[nodiscard]] bool RemoveFolder(const std::string&) override { return false; }
  [[nodiscard]] std::vector<FolderEntry> ListFolder(const std::string& folder, const std::string& pattern) override;
  [[nodiscard]] std::string AbsolutePath(const std::string& path) override { return inner_.AbsolutePath(path); }
  [[nodiscard]] std::string NativePath(const std::string& hostPath) override { return inner_.NativePath(hostPath); }
  std::string CurrentFolder() override { return inner_.CurrentFolder(); }
  [[nodiscard]] bool SetCurrentFolder(const std::string&) override { return false; }
  char CurrentDrive() override { return inner_.CurrentDrive(); }
  [[nodiscard]] bool SetCurrentDrive(char) override { return false; }

 private:
  // Whether a path leads out of the station (always false before KeepInside).
  bool Outside(const std::string& path);

  Platform& inner_;
  std::string inside_;
};
