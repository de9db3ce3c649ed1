#include "platform/win32/win32_platform.h"

#include "platform/ascii.h"
#include "platform/failure_reason.h"
#include "platform/wildcard.h"

#include <algorithm>

#include "platform/win32/command_quoting.h"
#include "platform/win32/win32_file.h"

namespace {

std::string JoinFolderAndName(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '\\' || last == '/' || last == ':') return folder + name;
  return folder + "\\" + name;
}

UINT IconFlag(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Error:
      return MB_ICONERROR;
    case BoxIcon::Information:
      return MB_ICONINFORMATION;
    case BoxIcon::Warning:
      return MB_ICONWARNING;
    case BoxIcon::None:
      break;
  }
  return 0;
}

std::string CurrentDirectory() {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);  // the size needed, its end included
  }
}

LocalTime LocalTimeOf(const SYSTEMTIME& parts) {
  LocalTime time;
  time.year = parts.wYear;
  time.month = parts.wMonth;
  time.day = parts.wDay;
  time.hour = parts.wHour;
  time.minute = parts.wMinute;
  time.second = parts.wSecond;
  return time;
}

LocalTime LocalTimeOf(const FILETIME& when) {
  FILETIME local{};
  SYSTEMTIME parts{};
  if (!FileTimeToLocalFileTime(&when, &local) || !FileTimeToSystemTime(&local, &parts)) return LocalTime{};
  return LocalTimeOf(parts);
}

// Whether the user the program runs as may add a file to the folder, by the
// folder's access list. True when the system can't say (a file system
// without access lists): only a try would tell then.
bool AccessListAllowsNewFiles(const std::string& folder) {
  const SECURITY_INFORMATION wanted =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityA(folder.c_str(), wanted, nullptr, 0, &needed);
  if (needed == 0) return true;
  std::vector<unsigned char> descriptor(needed);
  if (!GetFileSecurityA(folder.c_str(), wanted, descriptor.data(), needed, &needed)) return true;
  HANDLE process = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_IMPERSONATE | TOKEN_QUERY | TOKEN_DUPLICATE | STANDARD_RIGHTS_READ,
                        &process))
    return true;
  HANDLE token = nullptr;
  const bool duplicated = DuplicateToken(process, SecurityImpersonation, &token) != 0;
  CloseHandle(process);
  if (!duplicated) return true;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  DWORD access = FILE_ADD_FILE;
  MapGenericMask(&access, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privilegesLength = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  const bool checked = AccessCheck(descriptor.data(), token, access, &mapping, &privileges,
                                   &privilegesLength, &granted, &allowed) != 0;
  CloseHandle(token);
  return !checked || allowed;
}

// The byte the lock is taken on: far past any text the file holds.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

class Win32FileLock : public FileLock {
 public:
  explicit Win32FileLock(HANDLE handle) : handle_(handle) {}
  ~Win32FileLock() override {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(handle_, 0, 1, 0, &at);
    CloseHandle(handle_);
  }
  Win32FileLock(const Win32FileLock&) = delete;
  Win32FileLock& operator=(const Win32FileLock&) = delete;

  bool Describe(const std::string& holder) override {
    LARGE_INTEGER zero{};
    DWORD put = 0;
    return (SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN) && SetEndOfFile(handle_) &&
            WriteFile(handle_, holder.data(), static_cast<DWORD>(holder.size()), &put, nullptr) &&
            put == holder.size()) ||
           Win32Failed();
  }

 private:
  HANDLE handle_;
};

// The identity of an existing file; false when it can't be opened.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return known;
}

}  // namespace

LocalTime Win32Platform::Now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalTimeOf(now);
}

void Win32Platform::Sleep(int milliseconds) {
  if (milliseconds > 0) ::Sleep(static_cast<DWORD>(milliseconds));
}

void Win32Platform::SetStatusTitle(const std::string& title) {
  if (statusWindow_) SetWindowTextA(statusWindow_, title.c_str());
}

void Win32Platform::ShowMessageBox(const std::string& text, const std::string& caption,
                                   BoxIcon icon) {
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | IconFlag(icon));
}

namespace {

class Win32StartedProgram : public StartedProgram {
 public:
  explicit Win32StartedProgram(HANDLE process) : process_(process) {}
  ~Win32StartedProgram() override { CloseHandle(process_); }
  Win32StartedProgram(const Win32StartedProgram&) = delete;
  Win32StartedProgram& operator=(const Win32StartedProgram&) = delete;

  bool Running() override { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
  bool End() override {
    if (!Running()) return true;
    TerminateProcess(process_, 1);
    // Termination is asynchronous: wait (bounded) until the process is gone.
    return WaitForSingleObject(process_, 5000) == WAIT_OBJECT_0;
  }

 private:
  HANDLE process_;
};

}  // namespace

std::unique_ptr<StartedProgram> Win32Platform::StartHidden(const std::string& program,
                                                           const std::vector<std::string>& arguments) {
  std::string commandLine = BuildCommandLine(program, arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  // CreateProcessA may write into the command line, so it gets its own copy.
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    Win32Failed();
    return nullptr;
  }
  CloseHandle(process.hThread);
  return std::make_unique<Win32StartedProgram>(process.hProcess);
}

std::string Win32Platform::ReadProfileString(const std::string& section, const std::string& key,
                                             const std::string& fallback,
                                             const std::string& iniPath) {
  char full[MAX_PATH];
  DWORD fullLength = GetFullPathNameA(iniPath.c_str(), sizeof full, full, nullptr);
  const std::string path = fullLength > 0 && fullLength < sizeof full ? full : iniPath;
  // A value cut to the buffer comes back with the buffer's size less one;
  // a bigger buffer is tried until the value fits.
  std::string buffer(256, '\0');
  for (;;) {
    DWORD length =
        GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buffer.data(),
                                 static_cast<DWORD>(buffer.size()), path.c_str());
    if (length + 1 < buffer.size() || buffer.size() >= (1u << 20)) {
      buffer.resize(std::min<std::size_t>(length, buffer.size()));
      return buffer;
    }
    buffer.resize(buffer.size() * 4);
  }
}

std::unique_ptr<File> Win32Platform::Open(const std::string& path, FileMode mode) {
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case FileMode::Read:
      break;
    case FileMode::Write:
      access = GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
    case FileMode::Append:
      access = GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case FileMode::ReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    case FileMode::CreateNew:
      access = GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
  }
  // Others may read, write and delete the file meanwhile, as on POSIX.
  HANDLE handle =
      CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Win32Failed();
    return nullptr;
  }
  // Only a file on the disk: a device name (CON, COM1, NUL) or a pipe
  // could wait for ever or never end.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    NoteFailureReason("not a plain file (a pipe or a device)");
    return nullptr;
  }
  return std::make_unique<Win32File>(handle, mode == FileMode::Append);
}

bool Win32Platform::Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32Platform::Delete(const std::string& path) { return DeleteFileA(path.c_str()) != 0 || Win32Failed(); }

// Write-through: the system returns only once the move is on the disk, as
// a POSIX move followed by a sync of its folders.
bool Win32Platform::Rename(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
         Win32Failed();
}

PlaceOutcome Win32Platform::PlaceNew(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return PlaceOutcome::Placed;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return PlaceOutcome::Taken;
  NoteFailureReason(SystemReason(error));
  return PlaceOutcome::Failed;
}

// NTFS writes a folder's entries through its journal in the order they
// were made; there is no folder handle to flush.
bool Win32Platform::SyncFolder(const std::string& folder) { return Exists(folder); }

bool Win32Platform::IsLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

namespace {

// The path the system reaches, with links and junctions followed; empty
// when it can't be opened.
std::string FinalPath(const std::string& path) {
  HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::string();
  char buffer[MAX_PATH * 2];
  const DWORD length = GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  CloseHandle(handle);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

// Whether `path` lies below `folder`, letter case not significant.
bool IsBelow(const std::string& path, const std::string& folder) {
  std::string base = folder;
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  return path.size() > base.size() + 1 && EqualsIgnoringCase(path.substr(0, base.size()), base) &&
         (path[base.size()] == '\\' || path[base.size()] == '/');
}

}  // namespace

bool Win32Platform::LeadsOutOf(const std::string& path, const std::string& folder) {
  if (!Exists(path) || !Exists(folder) || !IsBelow(AbsolutePath(path), AbsolutePath(folder))) return false;
  const std::string realFolder = FinalPath(folder);
  const std::string real = FinalPath(path);
  return !realFolder.empty() && (real.empty() || !IsBelow(real, realFolder));
}

bool Win32Platform::SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION infoA{}, infoB{};
  return FileIdentity(a, infoA) && FileIdentity(b, infoB) &&
         infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
         infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}

// The lock file is held open without FILE_SHARE_DELETE: while it is held
// no one can delete it or move another file into its place, so a run that
// waits always meets the holder's file. (A holder's file can't be swapped
// under it as on POSIX, where the folder is locked too.)
LockAttempt Win32Platform::TryLock(const std::string& path) {
  LockAttempt attempt;
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A holder of the old kind opened it without sharing: that is a holder too.
    if (error == ERROR_SHARING_VIOLATION) {
      attempt.state = LockAttempt::State::Busy;
    } else {
      NoteFailureReason(SystemReason(error));
      attempt.why = path + " can't be opened for writing: " + SystemReason(error);
    }
    return attempt;
  }
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      attempt.state = LockAttempt::State::Busy;
    } else {
      NoteFailureReason(SystemReason(error));
      attempt.why = path + " can't be locked: " + SystemReason(error);
    }
    return attempt;
  }
  attempt.state = LockAttempt::State::Held;
  attempt.lock = std::make_unique<Win32FileLock>(handle);
  return attempt;
}

bool Win32Platform::CreateFolder(const std::string& path) {
  return CreateDirectoryA(path.c_str(), nullptr) != 0 || Win32Failed();
}

bool Win32Platform::CanWriteIn(const std::string& folder) {
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // A volume that is read-only as a whole (a CD, a write-protected stick).
  const std::string full = AbsolutePath(folder);
  char volume[MAX_PATH] = {};
  DWORD flags = 0;
  if (GetVolumePathNameA(full.c_str(), volume, sizeof volume) &&
      GetVolumeInformationA(volume, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
      (flags & FILE_READ_ONLY_VOLUME))
    return false;
  return AccessListAllowsNewFiles(full);
}

bool Win32Platform::RemoveFolder(const std::string& path) {
  return RemoveDirectoryA(path.c_str()) != 0 || Win32Failed();
}

std::vector<FolderEntry> Win32Platform::ListFolder(const std::string& folder,
                                                   const std::string& pattern) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(JoinFolderAndName(folder, pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::string name = found.cFileName;
    // The system also matches the pattern against short 8.3 names
    // ("*.txt" finds "notes.txtold" as NOTES~1.TXT); only the name as
    // stored counts.
    if (name == "." || name == ".." || !WildcardMatch(pattern, name)) continue;
    FolderEntry entry;
    entry.name = name;
    entry.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.size = entry.isFolder ? 0
                                : static_cast<std::int64_t>(
                                      (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) |
                                      found.nFileSizeLow);
    entry.modified = LocalTimeOf(found.ftLastWriteTime);
    entries.push_back(std::move(entry));
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return ListingOrder(a.name, b.name); });
  return entries;
}

std::string Win32Platform::AbsolutePath(const std::string& path) {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return path;
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);  // the size needed, its end included
  }
}

std::string Win32Platform::NativePath(const std::string& hostPath) {
  return Exists(hostPath) ? AbsolutePath(hostPath) : std::string();
}

std::string Win32Platform::CurrentFolder() { return CurrentDirectory(); }

bool Win32Platform::SetCurrentFolder(const std::string& path) {
  if (!SetCurrentDirectoryA(path.c_str())) return Win32Failed();
  // The hidden variable "=X:" holds drive X's folder for a later "X:".
  const std::string now = CurrentDirectory();
  if (now.size() >= 2 && now[1] == ':') {
    const char name[] = {'=', now[0], ':', '\0'};
    SetEnvironmentVariableA(name, now.c_str());
  }
  return true;
}

char Win32Platform::CurrentDrive() {
  const std::string now = CurrentDirectory();
  if (now.size() < 2 || now[1] != ':') return 0;
  const char letter = now[0];
  return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
}

bool Win32Platform::SetCurrentDrive(char letter) {
  // "X:" alone names the folder drive X had last.
  return SetCurrentFolder(std::string(1, letter) + ":");
}
