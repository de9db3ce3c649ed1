// The Platform for the host's own system, through the ANSI Win32 calls.
// Host paths are native here: drive letters, backslashes and names that
// ignore letter case are what the file system already does.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/platform.h"

class Win32Platform : public Platform {
 public:
  // The window whose title shows the status labels; none until the
  // program entry hands it over (titles set before that go nowhere).
  void SetStatusWindow(HWND window) { statusWindow_ = window; }

  LocalTime Now() override;
  void Sleep(int milliseconds) override;

  void SetStatusTitle(const std::string& title) override;
  // A modal box with one OK button; returns when it is answered.
  void ShowMessageBox(const std::string& text, const std::string& caption,
                      BoxIcon icon) override;

  // CreateProcess with the window hidden; the process handle is kept for
  // Running() and End() (TerminateProcess), the thread handle closed at once.
  [[nodiscard]] std::unique_ptr<StartedProgram> StartHidden(const std::string& program,
                                              const std::vector<std::string>& arguments) override;

  // A path without a folder is taken in the current folder, as on POSIX
  // stations (the system call alone would look in the Windows folder).
  std::string ReadProfileString(const std::string& section, const std::string& key,
                                const std::string& fallback,
                                const std::string& iniPath) override;

  [[nodiscard]] std::unique_ptr<File> Open(const std::string& path, FileMode mode) override;
  [[nodiscard]] bool Exists(const std::string& path) override;
  [[nodiscard]] bool Delete(const std::string& path) override;
  // MoveFileEx, replacing the target.
  [[nodiscard]] bool Rename(const std::string& from, const std::string& to) override;
  // MoveFileEx without replacing: the system refuses a name in use.
  [[nodiscard]] PlaceOutcome PlaceNew(const std::string& from, const std::string& to) override;
  // The volume serial and file index of both files.
  [[nodiscard]] bool IsLink(const std::string& path) override;
  [[nodiscard]] bool SyncFolder(const std::string& folder) override;
  [[nodiscard]] bool LeadsOutOf(const std::string& path, const std::string& folder) override;
  [[nodiscard]] bool SameFile(const std::string& a, const std::string& b) override;
  // An exclusive LockFileEx on one byte far beyond the lock file's text,
  // so that a waiting run can still read who holds it; the system frees
  // it when the handle is closed, by the system too when the process ends.
  [[nodiscard]] LockAttempt TryLock(const std::string& path) override;
  [[nodiscard]] bool CreateFolder(const std::string& path) override;
  // The volume's read-only flag and the folder's access list for adding a
  // file, checked for the program's own user.
  [[nodiscard]] bool CanWriteIn(const std::string& folder) override;
  [[nodiscard]] bool RemoveFolder(const std::string& path) override;
  // Entries sorted by name (letter case not significant), as on POSIX
  // stations, so that both builds see a folder in the same order.
  [[nodiscard]] std::vector<FolderEntry> ListFolder(const std::string& folder,
                                      const std::string& pattern) override;

  // GetFullPathName.
  [[nodiscard]] std::string AbsolutePath(const std::string& path) override;
  // The path itself, made absolute, when it exists: Windows paths are native.
  [[nodiscard]] std::string NativePath(const std::string& hostPath) override;
  std::string CurrentFolder() override;
  // Also remembers the folder for its drive, as the C runtime's chdir does,
  // so that changing to the bare drive later ("D:") comes back to it.
  [[nodiscard]] bool SetCurrentFolder(const std::string& path) override;
  // 0 when the current folder is not on a lettered drive (a UNC path).
  char CurrentDrive() override;
  [[nodiscard]] bool SetCurrentDrive(char letter) override;

 private:
  HWND statusWindow_ = nullptr;
};
