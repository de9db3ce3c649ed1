// A Platform that hands every call to another one, for wrappers that change
// a few calls and pass the rest through (as LevelDB's EnvWrapper wraps an
// Env): a derived class overrides only what it changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

// Every Platform method is overridden to call the same method of the inner platform with its
// arguments unchanged and to return its result as given, null files and programs included; a
// subclass overrides only the calls it alters.
class ForwardingPlatform : public Platform {
 public:
  // Only a reference is kept: the inner platform must outlive the wrapper, which never owns or
  // destroys it.
  explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}
  // Lets an overriding subclass make the real call after its own checks, bypassing its own
  // overrides.
  Platform& Inner() { return inner_; }

  LocalTime Now() override { return inner_.Now(); }
  void Sleep(int milliseconds) override { inner_.Sleep(milliseconds); }
  void SetStatusTitle(const std::string& title) override { inner_.SetStatusTitle(title); }
  void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) override {
    inner_.ShowMessageBox(text, caption, icon);
  }
  [[nodiscard]] std::unique_ptr<StartedProgram> StartHidden(const std::string& program,
                                              const std::vector<std::string>& arguments) override {
    return inner_.StartHidden(program, arguments);
  }
  std::string ReadProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                                const std::string& iniPath) override {
    return inner_.ReadProfileString(section, key, fallback, iniPath);
  }
  // Files come straight from the inner platform, unwrapped; a subclass that must see reads and
  // writes overrides Open and wraps the returned File.
  [[nodiscard]] std::unique_ptr<File> Open(const std::string& path, FileMode mode) override { return inner_.Open(path, mode); }
  // Forwarded on its own, so a subclass that fails Open for a path still sees Exists report it
  // when the inner platform does.
  [[nodiscard]] bool Exists(const std::string& path) override { return inner_.Exists(path); }
  [[nodiscard]] bool Delete(const std::string& path) override { return inner_.Delete(path); }
  [[nodiscard]] bool Rename(const std::string& from, const std::string& to) override { return inner_.Rename(from, to); }
  [[nodiscard]] PlaceOutcome PlaceNew(const std::string& from, const std::string& to) override {
    return inner_.PlaceNew(from, to);
  }
  [[nodiscard]] bool IsLink(const std::string& path) override { return inner_.IsLink(path); }
  [[nodiscard]] bool SyncFolder(const std::string& folder) override { return inner_.SyncFolder(folder); }
  [[nodiscard]] bool LeadsOutOf(const std::string& path, const std::string& folder) override {
    return inner_.LeadsOutOf(path, folder);
  }
  [[nodiscard]] bool SameFile(const std::string& a, const std::string& b) override { return inner_.SameFile(a, b); }
  // The attempt, lock included, is moved out to the caller; the wrapper keeps no lock.
  [[nodiscard]] LockAttempt TryLock(const std::string& path) override { return inner_.TryLock(path); }
  [[nodiscard]] bool CreateFolder(const std::string& path) override { return inner_.CreateFolder(path); }
  [[nodiscard]] bool CanWriteIn(const std::string& folder) override { return inner_.CanWriteIn(folder); }
  [[nodiscard]] bool RemoveFolder(const std::string& path) override { return inner_.RemoveFolder(path); }
  [[nodiscard]] std::vector<FolderEntry> ListFolder(const std::string& folder, const std::string& pattern) override {
    return inner_.ListFolder(folder, pattern);
  }
  [[nodiscard]] std::string AbsolutePath(const std::string& path) override { return inner_.AbsolutePath(path); }
  [[nodiscard]] std::string NativePath(const std::string& hostPath) override { return inner_.NativePath(hostPath); }
  // The current folder and drive are the inner platform's, so wrappers over one inner platform
  // share them.
  std::string CurrentFolder() override { return inner_.CurrentFolder(); }
  [[nodiscard]] bool SetCurrentFolder(const std::string& path) override { return inner_.SetCurrentFolder(path); }
  char CurrentDrive() override { return inner_.CurrentDrive(); }
  [[nodiscard]] bool SetCurrentDrive(char letter) override { return inner_.SetCurrentDrive(letter); }

 private:
  Platform& inner_;
};
