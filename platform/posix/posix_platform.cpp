#include "platform/posix/posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/ascii.h"
#include "platform/failure_reason.h"
#include "platform/posix/posix_file.h"
#include "platform/posix/profile.h"
#include "platform/wildcard.h"

namespace {

// Splits a native path into its folder and the name within it.
void SplitNative(const std::string& native, std::string& folder, std::string& name) {
  auto slash = native.rfind('/');
  folder = slash == 0 ? "/" : native.substr(0, slash);
  name = native.substr(slash + 1);
}

// Why a file that is no regular one (a pipe, a device, a socket) is not
// opened: reading one could wait for ever or never end.
const char kNotPlainFile[] = "not a plain file (a pipe, a device or a socket)";

// Notes why a call failed and returns false: `error` (errno) as the system
// words it.
bool Failed(int error) {
  NoteFailureReason(ErrnoReason(error));
  return false;
}

// The lock of a lock file: an flock on an open descriptor of the file and
// one of its folder, released when the descriptors are closed or the
// process ends.
class PosixFileLock : public FileLock {
 public:
  PosixFileLock(int fd, int folderFd) : fd_(fd), folderFd_(folderFd) {}
  ~PosixFileLock() override {
    close(fd_);
    if (folderFd_ >= 0) close(folderFd_);
  }
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;

  bool Describe(const std::string& holder) override {
    if (ftruncate(fd_, 0) != 0) return Failed(errno);
    const ssize_t put = pwrite(fd_, holder.data(), holder.size(), 0);
    if (put < 0) return Failed(errno);
    return put == static_cast<ssize_t>(holder.size()) || Failed(ENOSPC);
  }

 private:
  int fd_;
  int folderFd_;  // -1 on a file system that can't lock a folder
};

// An exclusive flock without waiting: 0, or the errno that refused it
// (EWOULDBLOCK: another holds it).
int LockNow(int fd) {
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

// Puts a folder's entries on the disk (fsync of the folder itself), so that
// a name given or taken there a moment ago survives a power cut: a file
// system may otherwise bring back the old name after the file's own data
// was put on the disk. A file system that can't sync a folder (EINVAL)
// keeps no such entries unwritten.
bool SyncFolder(const std::string& native) {
  const int fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failed(errno);
  int result;
  do {
    result = fsync(fd);
  } while (result != 0 && errno == EINTR);
  const int error = errno;
  close(fd);
  return result == 0 || error == EINVAL || Failed(error);
}

// After a move, the folder it went to, so that a power cut can't undo the
// new name a record then calls done. The folder it left is not synced: the
// old name, should a power cut bring it back beside the new one, is a work
// name, which the next run clears as a leftover (a step its record calls
// done is never taken again).
bool SyncMove(const std::string& targetFolder) { return SyncFolder(targetFolder); }

// Moves `from` to `to` only when `to` is free. 0 or the errno of the
// failure (EEXIST: `to` is taken).
int MoveToFreeName(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // A file system without the flag: a new link fails on a name in use too.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

// Why a host path did not lead to what a call needs: no such file or
// folder, or a folder where a file was wanted (or the other way round).
int PathError(bool found, bool isFolder, bool wantFolder) {
  if (!found) return ENOENT;
  return wantFolder ? (isFolder ? 0 : ENOTDIR) : (isFolder ? EISDIR : 0);
}

}  // namespace

PosixPlatform::PosixPlatform() : PosixPlatform(HostPaths::DriveMapFromEnvironment()) {}

PosixPlatform::PosixPlatform(HostPaths::DriveMap drives) : paths_(std::move(drives)) {}

namespace {

LocalTime LocalTimeOf(std::time_t when) {
  struct tm parts {};
  localtime_r(&when, &parts);
  LocalTime time;
  time.year = parts.tm_year + 1900;
  time.month = parts.tm_mon + 1;
  time.day = parts.tm_mday;
  time.hour = parts.tm_hour;
  time.minute = parts.tm_min;
  time.second = parts.tm_sec;
  return time;
}

}  // namespace

LocalTime PosixPlatform::Now() { return LocalTimeOf(std::time(nullptr)); }

void PosixPlatform::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec wait {};
  wait.tv_sec = milliseconds / 1000;
  wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1'000'000;
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void PosixPlatform::SetStatusTitle(const std::string&) {}

void PosixPlatform::ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon) {
  std::string line = caption + ": ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += (text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

namespace {

// A child started by StartHidden, the leader of its own process group.
class PosixStartedProgram : public StartedProgram {
 public:
  explicit PosixStartedProgram(pid_t pid) : pid_(pid) {}
  ~PosixStartedProgram() override { Running(); }  // reaps it if it has ended

  bool Running() override {
    if (reaped_) return false;
    int status = 0;
    pid_t got;
    do {
      got = waitpid(pid_, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return true;
    reaped_ = true;  // ended (or no longer ours to wait for)
    return false;
  }

  bool End() override {
    if (!Running()) return true;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    // A killed process ends at once unless the system holds it in a call
    // that can't be broken; such a one is not waited for without end.
    for (int tries = 0; tries < 500; ++tries) {
      if (!Running()) return true;
      struct timespec pause {0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    return false;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

}  // namespace

std::unique_ptr<StartedProgram> PosixPlatform::StartHidden(const std::string& program,
                                                           const std::vector<std::string>& arguments) {
  struct stat info {};
  auto native = paths_.ResolveExisting(program, &info);
  if (!native || !S_ISREG(info.st_mode)) {
    Failed(PathError(native.has_value(), S_ISDIR(info.st_mode), false));
    return nullptr;
  }
  if (access(native->c_str(), X_OK) != 0) {
    Failed(errno);
    return nullptr;
  }

  // Everything the child needs is prepared here: after fork() it calls only
  // async-signal-safe functions.
  std::vector<char*> argv;
  argv.push_back(native->data());
  std::vector<std::string> copies(arguments);
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful exec
  // closes its end (close-on-exec) and the parent reads nothing.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    Failed(errno);
    return nullptr;
  }

  pid_t child = fork();
  if (child < 0) {
    Failed(errno);
    close(report[0]);
    close(report[1]);
    return nullptr;
  }
  if (child == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (null > STDERR_FILENO) close(null);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGPIPE, &standard, nullptr);
    sigaction(SIGCHLD, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    execv(argv[0], argv.data());
    int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }

  close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got != 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    Failed(got > 0 ? error : errno);  // the exec's own reason
    return nullptr;
  }
  return std::make_unique<PosixStartedProgram>(child);
}

std::string PosixPlatform::ReadProfileString(const std::string& section, const std::string& key,
                                             const std::string& fallback,
                                             const std::string& iniPath) {
  auto file = Open(iniPath, FileMode::Read);
  if (!file) return fallback;
  // An .ini file of sections and keys is small: what lies past the first
  // megabyte of something else is not read into memory.
  constexpr std::size_t kMostProfileBytes = 1 << 20;
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while (text.size() < kMostProfileBytes && file->Read(buffer, sizeof buffer, got) && got > 0)
    text.append(buffer, got);
  auto value = FindProfileValue(text, section, key);
  return value ? *value : fallback;
}

std::unique_ptr<File> PosixPlatform::Open(const std::string& path, FileMode mode) {
  // Never waiting to open (a pipe without a writer, or without a reader,
  // is refused at once), and then only a regular file is kept.
  int fd = -1;
  if (mode == FileMode::Read || mode == FileMode::ReadWrite) {
    struct stat info {};
    auto native = paths_.ResolveExisting(path, &info);
    if (!native || S_ISDIR(info.st_mode)) {
      Failed(PathError(native.has_value(), S_ISDIR(info.st_mode), false));
      return nullptr;
    }
    fd = open(native->c_str(), (mode == FileMode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK);
  } else {
    auto target = paths_.ResolveForCreate(path);
    if (!target) {
      Failed(ENOENT);
      return nullptr;
    }
    if (mode == FileMode::CreateNew && target->exists) {
      Failed(EEXIST);
      return nullptr;
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK;
    flags |= mode == FileMode::Write ? O_TRUNC : mode == FileMode::Append ? O_APPEND : O_EXCL;
    fd = open(target->native.c_str(), flags, 0666);
    if (fd >= 0 && !target->exists) paths_.Forget(target->folder);
  }
  if (fd < 0) {
    // ENXIO: a pipe no one reads, or a device without its device.
    if (errno == ENXIO)
      NoteFailureReason(kNotPlainFile);
    else
      Failed(errno);
    return nullptr;
  }
  struct stat opened {};
  const bool known = fstat(fd, &opened) == 0;
  if (!known || !S_ISREG(opened.st_mode)) {
    const std::string reason = known ? kNotPlainFile : ErrnoReason(errno);
    close(fd);
    NoteFailureReason(reason);
    return nullptr;
  }
  // Reads and writes of a regular file wait for the disk as ever.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    Failed(error);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

bool PosixPlatform::Exists(const std::string& path) {
  return paths_.ResolveExisting(path).has_value();
}

bool PosixPlatform::Delete(const std::string& path) {
  struct stat info {};
  auto native = paths_.ResolveExisting(path, &info);
  if (!native || S_ISDIR(info.st_mode)) return Failed(PathError(native.has_value(), S_ISDIR(info.st_mode), false));
  if (unlink(native->c_str()) != 0) return Failed(errno);
  std::string folder, name;
  SplitNative(*native, folder, name);
  paths_.Forget(folder);
  return true;
}

bool PosixPlatform::Rename(const std::string& from, const std::string& to) {
  struct stat info {};
  auto source = paths_.ResolveExisting(from, &info);
  if (!source || S_ISDIR(info.st_mode)) return Failed(PathError(source.has_value(), S_ISDIR(info.st_mode), false));
  auto target = paths_.ResolveForCreate(to);
  if (!target) return Failed(ENOENT);
  if (rename(source->c_str(), target->native.c_str()) != 0) return Failed(errno);
  std::string folder, name;
  SplitNative(*source, folder, name);
  paths_.Forget(folder);
  paths_.Forget(target->folder);
  // The file replaced is gone for good: a failed sync can't be undone, and
  // the caller counts the move as not made.
  return SyncMove(target->folder);
}

PlaceOutcome PosixPlatform::PlaceNew(const std::string& from, const std::string& to) {
  struct stat info {};
  auto source = paths_.ResolveExisting(from, &info);
  if (!source || S_ISDIR(info.st_mode)) {
    Failed(PathError(source.has_value(), S_ISDIR(info.st_mode), false));
    return PlaceOutcome::Failed;
  }
  auto target = paths_.ResolveForCreate(to);
  if (!target) {
    Failed(ENOENT);
    return PlaceOutcome::Failed;
  }
  if (target->exists) return PlaceOutcome::Taken;
  const int error = MoveToFreeName(*source, target->native);
  std::string folder, name;
  SplitNative(*source, folder, name);
  paths_.Forget(folder);
  paths_.Forget(target->folder);
  if (error == EEXIST) return PlaceOutcome::Taken;
  if (error != 0) {
    Failed(error);
    return PlaceOutcome::Failed;
  }
  if (SyncMove(target->folder)) return PlaceOutcome::Placed;
  // The new name may not outlive a power cut, so the move is not made: the
  // file goes back to its old name (a work name no one else takes), for
  // the caller to try again or to remove. Should that fail too, the file
  // keeps the new name, as the contract allows; the sync's reason is the
  // one told.
  KeepFailureReason syncReason;
  if (MoveToFreeName(target->native, *source) == 0) (void)SyncMove(folder);
  paths_.Forget(folder);
  paths_.Forget(target->folder);
  return PlaceOutcome::Failed;
}

bool PosixPlatform::SyncFolder(const std::string& folder) {
  struct stat info {};
  auto native = paths_.ResolveExisting(folder, &info);
  if (!native || !S_ISDIR(info.st_mode)) return Failed(PathError(native.has_value(), S_ISDIR(info.st_mode), true));
  return ::SyncFolder(*native);
}

bool PosixPlatform::IsLink(const std::string& path) {
  auto target = paths_.ResolveForCreate(path);
  struct stat info {};
  return target && target->exists && lstat(target->native.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

namespace {

// Whether `path` lies below `folder` (both native and without a trailing
// slash, but for "/").
bool IsBelow(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.size() > 1 && path[0] == '/';
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string RealPathOf(const std::string& native) {
  char* real = realpath(native.c_str(), nullptr);
  if (!real) return std::string();
  std::string path = real;
  std::free(real);
  return path;
}

}  // namespace

bool PosixPlatform::LeadsOutOf(const std::string& path, const std::string& folder) {
  // A dangling link names nothing that exists: its own name is what is
  // looked at then.
  auto written = paths_.ResolveForCreate(path);
  auto inside = paths_.ResolveExisting(folder);
  if (!written || !written->exists || !inside || !IsBelow(written->native, *inside)) return false;
  const std::string realFolder = RealPathOf(*inside);
  const std::string real = RealPathOf(written->native);
  return !realFolder.empty() && (real.empty() || !IsBelow(real, realFolder));
}

bool PosixPlatform::SameFile(const std::string& a, const std::string& b) {
  struct stat infoA {}, infoB {};
  return paths_.ResolveExisting(a, &infoA) && paths_.ResolveExisting(b, &infoB) &&
         infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

LockAttempt PosixPlatform::TryLock(const std::string& path) {
  LockAttempt attempt;
  auto target = paths_.ResolveForCreate(path);
  if (!target) {
    attempt.why = "its folder is missing: " + WhyMissing(path);
    return attempt;
  }
  // The folder is locked first. An operator may delete the lock file while
  // it is held (the mend for one that can't be used), or put another in its
  // place; the next run would then lock a new file beside the holder. The
  // folder stays. A file system that can't lock a folder leaves the file's
  // own lock.
  const int folderFd = open(target->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    const int error = LockNow(folderFd);
    if (error == EWOULDBLOCK) {
      close(folderFd);
      attempt.state = LockAttempt::State::Busy;
      return attempt;
    }
    if (error != 0) {
      close(folderFd);
      return TryLockFile(*target, -1);
    }
  }
  return TryLockFile(*target, folderFd);
}

LockAttempt PosixPlatform::TryLockFile(const HostPaths::Target& target, int folderFd) {
  LockAttempt attempt;
  const auto unusable = [&](const std::string& what, const std::string& reason) {
    NoteFailureReason(reason);
    if (folderFd >= 0) close(folderFd);
    attempt.why = target.native + what + reason;
    return std::move(attempt);
  };
  // The lock counts only on the file the path names once it is held: one
  // deleted or replaced between the open and the lock is let go and the
  // new one tried. A file replaced over and over is no lock file.
  for (int tries = 0; tries < 100; ++tries) {
    // Close-on-exec: a program started later must not inherit the lock.
    // Never waiting to open: a pipe in the lock file's place is refused.
    const int fd = open(target.native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return unusable(" can't be opened for writing: ", ErrnoReason(errno));
    if (!target.exists) paths_.Forget(target.folder);
    struct stat held {};
    const bool known = fstat(fd, &held) == 0;
    if (!known || !S_ISREG(held.st_mode)) {
      const std::string reason = known ? kNotPlainFile : ErrnoReason(errno);
      close(fd);
      return unusable(" can't be used: ", reason);
    }
    const int error = LockNow(fd);
    if (error != 0) {
      close(fd);
      if (error != EWOULDBLOCK) return unusable(" can't be locked: ", ErrnoReason(error));
      if (folderFd >= 0) close(folderFd);
      attempt.state = LockAttempt::State::Busy;
      return attempt;
    }
    struct stat named {};
    if (stat(target.native.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      attempt.state = LockAttempt::State::Held;
      attempt.lock = std::make_unique<PosixFileLock>(fd, folderFd);
      return attempt;
    }
    close(fd);
  }
  return unusable(" can't be locked: ", "another file takes its name again and again");
}

bool PosixPlatform::CreateFolder(const std::string& path) {
  auto target = paths_.ResolveForCreate(path);
  if (!target) return Failed(ENOENT);
  if (target->exists) return Failed(EEXIST);
  if (mkdir(target->native.c_str(), 0777) != 0) return Failed(errno);
  paths_.Forget(target->folder);
  return true;
}

bool PosixPlatform::CanWriteIn(const std::string& folder) {
  struct stat info {};
  auto native = paths_.ResolveExisting(folder, &info);
  if (!native || !S_ISDIR(info.st_mode)) return false;
  // The rights of the user the program runs as, and a file system mounted
  // read-only, without a file made to try.
  return faccessat(AT_FDCWD, native->c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool PosixPlatform::RemoveFolder(const std::string& path) {
  auto location = paths_.Parse(path);
  if (!location) return Failed(ENOENT);
  if (location->parts.empty()) return Failed(EBUSY);  // never a drive's root
  struct stat info {};
  auto native = paths_.ResolveExisting(*location, &info);
  if (!native || !S_ISDIR(info.st_mode)) return Failed(PathError(native.has_value(), S_ISDIR(info.st_mode), true));
  if (rmdir(native->c_str()) != 0) return Failed(errno);
  std::string folder, name;
  SplitNative(*native, folder, name);
  paths_.Forget(folder);
  paths_.Forget(*native);
  return true;
}

std::vector<FolderEntry> PosixPlatform::ListFolder(const std::string& folder,
                                                   const std::string& pattern) {
  std::vector<FolderEntry> entries;
  struct stat info {};
  auto native = paths_.ResolveExisting(folder, &info);
  if (!native || !S_ISDIR(info.st_mode)) return entries;
  DIR* dir = opendir(native->c_str());
  if (!dir) return entries;
  int dirFd = dirfd(dir);
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !WildcardMatch(pattern, name)) continue;
    struct stat entryInfo {};
    if (fstatat(dirFd, name.c_str(), &entryInfo, 0) != 0) continue;  // e.g. a dangling link
    FolderEntry found;
    found.isFolder = S_ISDIR(entryInfo.st_mode);
    found.size = found.isFolder ? 0 : static_cast<std::int64_t>(entryInfo.st_size);
    found.modified = LocalTimeOf(entryInfo.st_mtime);
    found.name = std::move(name);
    entries.push_back(std::move(found));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return ListingOrder(a.name, b.name); });
  return entries;
}

std::string PosixPlatform::AbsolutePath(const std::string& path) {
  auto location = paths_.Parse(path);
  return location ? HostPaths::HostOf(*location) : path;
}

std::string PosixPlatform::CurrentFolder() { return HostPaths::HostOf(paths_.CurrentLocation()); }

bool PosixPlatform::SetCurrentFolder(const std::string& path) {
  auto location = paths_.Parse(path);
  if (!location) return Failed(ENOENT);
  struct stat info {};
  auto native = paths_.ResolveExisting(*location, &info);
  if (!native || !S_ISDIR(info.st_mode)) return Failed(PathError(native.has_value(), S_ISDIR(info.st_mode), true));
  if (chdir(native->c_str()) != 0) return Failed(errno);
  paths_.SetCurrent(*location);
  return true;
}

char PosixPlatform::CurrentDrive() { return paths_.CurrentDrive(); }

bool PosixPlatform::SetCurrentDrive(char letter) {
  if (!paths_.IsMapped(letter)) return Failed(ENOENT);
  // "X:" names the folder the drive had last.
  return SetCurrentFolder(std::string(1, letter) + ":");
}

std::string PosixPlatform::WhyMissing(const std::string& hostPath) {
  auto location = paths_.Parse(hostPath);
  if (!location) {
    const char letter = UpperAscii(hostPath[0]);
    std::string why = std::string("drive ") + letter + ": is not mapped to a folder";
    why += paths_.Drives().empty() ? " (KESTRUM_DRIVES is not set" : " (KESTRUM_DRIVES has no entry for it";
    return why + "; set it as in KESTRUM_DRIVES='" + letter + "=/srv/station')";
  }
  for (std::size_t count = 0; count <= location->parts.size(); ++count) {
    HostPaths::Location prefix{location->drive, {location->parts.begin(), location->parts.begin() + count}};
    struct stat info {};
    if (!paths_.ResolveExisting(prefix, &info)) {
      const std::string missing = paths_.NativeOf(prefix);
      return count == location->parts.size() ? "there is no file " + missing
                                             : "there is no folder " + missing;
    }
    if (count == location->parts.size() && S_ISDIR(info.st_mode))
      return HostPaths::HostOf(prefix) + " is a folder, not a message file";
  }
  return "it exists but can't be read (no permission?)";
}

std::string PosixPlatform::NativePath(const std::string& hostPath) {
  auto native = paths_.ResolveExisting(hostPath);
  return native ? *native : std::string();
}
