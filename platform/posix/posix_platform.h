// The Platform for Linux and other POSIX systems. The host's drives are
// native folders (see HostPaths); there are no windows, so status titles are
// dropped and message boxes become one line on stderr. Like the host program
// it serves, it is meant for one thread.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/host_paths.h"

class PosixPlatform : public Platform {
 public:
  // Drives from the environment variable KESTRUM_DRIVES.
  PosixPlatform();
  explicit PosixPlatform(HostPaths::DriveMap drives);

  LocalTime Now() override;
  void Sleep(int milliseconds) override;

  void SetStatusTitle(const std::string& title) override;
  // Prints "<caption>: <text>" (line ends in the text become blanks) to
  // stderr and returns at once.
  void ShowMessageBox(const std::string& text, const std::string& caption,
                      BoxIcon icon) override;

  // Starts the program (a host path) in a session of its own, with stdin,
  // stdout and stderr on /dev/null and the arguments passed as they are.
  // None when the program does not exist or could not be executed. The
  // program is this process's child: it is reaped once it is seen to have
  // ended; one still running when this process ends is left to init.
  // End() kills its whole process group.
  [[nodiscard]] std::unique_ptr<StartedProgram> StartHidden(const std::string& program,
                                              const std::vector<std::string>& arguments) override;

  std::string ReadProfileString(const std::string& section, const std::string& key,
                                const std::string& fallback,
                                const std::string& iniPath) override;

  [[nodiscard]] std::unique_ptr<File> Open(const std::string& path, FileMode mode) override;
  [[nodiscard]] bool Exists(const std::string& path) override;
  [[nodiscard]] bool Delete(const std::string& path) override;
  // rename(2): on one file system only, as Windows moves within a drive.
  [[nodiscard]] bool Rename(const std::string& from, const std::string& to) override;
  // renameat2(2) with RENAME_NOREPLACE; where the file system lacks it,
  // link(2) and unlink(2) (a link to a name in use fails as well). A name
  // that is there in another letter case counts as taken.
  [[nodiscard]] PlaceOutcome PlaceNew(const std::string& from, const std::string& to) override;
  // lstat(2) of the name, its folders resolved as ever.
  [[nodiscard]] bool IsLink(const std::string& path) override;
  [[nodiscard]] bool SyncFolder(const std::string& folder) override;
  // realpath(3) of both, compared with what they are written as.
  [[nodiscard]] bool LeadsOutOf(const std::string& path, const std::string& folder) override;
  [[nodiscard]] bool SameFile(const std::string& a, const std::string& b) override;
  // An flock(2) on the lock file's folder and one on the file, each held
  // through a close-on-exec descriptor: a lock file deleted or replaced
  // while held lets no second holder in (so a folder holds one lock file).
  // Held only on the file the path names once locked.
  [[nodiscard]] LockAttempt TryLock(const std::string& path) override;
  [[nodiscard]] bool CreateFolder(const std::string& path) override;
  // faccessat(2) for writing and searching, as the program's own user.
  [[nodiscard]] bool CanWriteIn(const std::string& folder) override;
  [[nodiscard]] bool RemoveFolder(const std::string& path) override;
  // Entries sorted by name (letter case not significant).
  [[nodiscard]] std::vector<FolderEntry> ListFolder(const std::string& folder,
                                      const std::string& pattern) override;

  // "C:\A\B" for a path on a mapped drive, "/a/b" for a native one; the
  // path as given when its drive is not mapped.
  [[nodiscard]] std::string AbsolutePath(const std::string& path) override;
  // A host path for a mapped drive ("C:\KESTRUM"), a native path when the
  // current folder lies outside every mapped drive.
  std::string CurrentFolder() override;
  // Also changes the process's working directory (and, for a path on
  // another drive, the current drive, as on the host).
  [[nodiscard]] bool SetCurrentFolder(const std::string& path) override;
  // 0 when the current folder is a native one outside every mapped drive.
  char CurrentDrive() override;
  [[nodiscard]] bool SetCurrentDrive(char letter) override;

  // Why a host path names no readable file, for an operator: an unmapped
  // drive (with the KESTRUM_DRIVES entry to add), the first folder on the
  // way that is missing, a folder in the file's place, or no permission.
  std::string WhyMissing(const std::string& hostPath);

  // The native path of an existing file or folder; empty when there is none.
  [[nodiscard]] std::string NativePath(const std::string& hostPath) override;
  HostPaths& Paths() { return paths_; }

 private:
  // TryLock's second half: the file's own lock, the folder's (`folderFd`,
  // -1 for none) held already and handed on to the lock or closed.
  LockAttempt TryLockFile(const HostPaths::Target& target, int folderFd);

  HostPaths paths_;
};
