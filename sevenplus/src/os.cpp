#include "os.h"

#include <cctype>
#include <cerrno>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/utime.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include "names.h"

namespace sevenplus::os {
namespace {

// Lengths are compared first, so names of different sizes fail at once. Each byte goes through
// unsigned char because tolower is undefined for negative values other than EOF.
[[nodiscard]] bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// tm_year counts from 1900, so 80..207 is 1980..2107, the span the seven year bits from bit 25 can
// hold; any other year gives 0, the "unknown" value. Seconds are stored halved: 1990-03-05
// 14:30:37 packs year 10, month 3, day 5, hour 14, minute 30, seconds field 18.
std::uint32_t ToDos(const std::tm& t) {
  if (t.tm_year < 80 || t.tm_year > 207) return 0;
  return (static_cast<std::uint32_t>(t.tm_year - 80) << 25) | (static_cast<std::uint32_t>(t.tm_mon + 1) << 21) |
         (static_cast<std::uint32_t>(t.tm_mday) << 16) | (static_cast<std::uint32_t>(t.tm_hour) << 11) |
         (static_cast<std::uint32_t>(t.tm_min) << 5) | (static_cast<std::uint32_t>(t.tm_sec) / 2);
}

// A month field of 0 gives tm_mon -1 and fails the check, as does day 0, so a zero timestamp sets
// nothing. The seconds field can reach 31, which is 62 s, and the final check rejects it. tm_isdst
// -1 lets mktime decide on daylight saving itself.
[[nodiscard]] bool FromDos(std::uint32_t dos, std::tm& t) {
  t = std::tm{};
  t.tm_year = static_cast<int>(dos >> 25) + 80;
  t.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
  t.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
  t.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
  t.tm_min = static_cast<int>((dos >> 5) & 0x3F);
  t.tm_sec = static_cast<int>(dos & 0x1F) * 2;
  t.tm_isdst = -1;
  return t.tm_mon >= 0 && t.tm_mon < 12 && t.tm_mday >= 1 && t.tm_hour < 24 && t.tm_min < 60 && t.tm_sec < 60;
}

#ifdef _WIN32
// Windows takes either separator as it is.
std::string Native(const std::string& path) { return path; }
#else
std::string Native(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}
#endif

// An empty folder means the current one, which the listing calls need spelled as ".".
std::string FolderForListing(const std::string& folder) { return folder.empty() ? std::string(".") : folder; }

}  // namespace

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Scans back to the last separator of either kind. "in/sub\\a.txt" gives "in/sub\\", and a bare
// name gives "".
std::string FolderOf(const std::string& path) {
  std::size_t i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1])) --i;
  return path.substr(0, i);
}

std::string NameOf(const std::string& path) { return path.substr(FolderOf(path).size()); }

#ifdef _WIN32

bool IsFile(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::int64_t> FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) return std::nullopt;
  if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  return (static_cast<std::int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::string pattern = FolderForListing(folder);
  // "." becomes ".\\*"; a folder that already ends in a separator only gets the '*'.
  if (!IsSeparator(pattern.back())) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    // Folders are skipped, and that includes the "." and ".." entries, which Windows reports as
    // folders.
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

bool Remove(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool Rename(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// The system returns only once the move is on the disk.
bool RenameSynced(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::uint32_t DosTime(const std::string& path) {
  struct _stat64 st;
  // Gives 0 when the file cannot be read or its time has no local form.
  if (_stat64(path.c_str(), &st) != 0) return 0;
  __time64_t t = st.st_mtime;
  const std::tm* lt = _localtime64(&t);
  return lt ? ToDos(*lt) : 0;
}

void SetDosTime(const std::string& path, std::uint32_t dos) {
  std::tm t;
  if (!FromDos(dos, t)) return;
  __time64_t when = _mktime64(&t);
  if (when == -1) return;
  struct __utimbuf64 times;
  times.actime = when;
  times.modtime = when;
  _utime64(path.c_str(), &times);
}

#else

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(Native(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::int64_t> FileSize(const std::string& path) {
  struct stat st;
  if (::stat(Native(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::string dir = Native(FolderForListing(folder));
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  // The separator is added only after opendir, so dir + n forms a full path for the IsFile check
  // below.
  if (dir.back() != '/') dir += '/';
  while (const dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // The entry's type, where the file system gives it, spares a look at
    // each file; a link is followed.
    const bool look = e->d_type == DT_UNKNOWN || e->d_type == DT_LNK;
    if (look ? IsFile(dir + n) : e->d_type == DT_REG) names.push_back(n);
  }
  ::closedir(d);
  return names;
}

bool Remove(const std::string& path) { return ::unlink(Native(path).c_str()) == 0; }

bool Rename(const std::string& from, const std::string& to) {
  return std::rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

namespace {

// fsync of the folder a path lies in. A file system that can't sync a
// folder (EINVAL) keeps no entries unwritten.
[[nodiscard]] bool SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(Native(path));
  // An empty folder part means the name lies in the current folder. O_DIRECTORY makes the open
  // fail if the path is not a folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  // errno is read before close, which could change it. A failure other than EINVAL makes the call
  // return false.
  const bool synced = result == 0 || errno == EINVAL;
  ::close(fd);
  return synced;
}

}  // namespace

bool RenameSynced(const std::string& from, const std::string& to) {
  // The target's folder is synced first. The source's folder is synced only when it differs,
  // because a move between folders changes an entry in each.
  if (!Rename(from, to) || !SyncFolderOf(to)) return false;
  return FolderOf(Native(from)) == FolderOf(Native(to)) || SyncFolderOf(from);
}

std::uint32_t DosTime(const std::string& path) {
  struct stat st;
  if (::stat(Native(path).c_str(), &st) != 0) return 0;
  std::time_t t = st.st_mtime;
  std::tm lt;
  if (!::localtime_r(&t, &lt)) return 0;
  return ToDos(lt);
}

void SetDosTime(const std::string& path, std::uint32_t dos) {
  std::tm t;
  if (!FromDos(dos, t)) return;
  std::time_t when = std::mktime(&t);
  if (when == static_cast<std::time_t>(-1)) return;
  struct timeval tv[2];
  tv[0].tv_sec = when;
  tv[0].tv_usec = 0;
  tv[1] = tv[0];
  ::utimes(Native(path).c_str(), tv);
}

#endif

// The folder is joined to the name as it is, so it must be empty or end in a separator, as
// FolderOf gives it.
std::optional<std::string> FindFile(const std::string& folder, const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (IsFile(folder + name)) return folder + name;
  // The servers store a file in upper or lower case and may name it in the
  // other: those spellings are tried before the folder is listed, which
  // costs as much as the folder holds files.
  for (const std::string& spelling : {Upper(name), Lower(name)})
    if (spelling != name && IsFile(folder + spelling)) return folder + spelling;
  // When several stored names match apart from case, the first one in listing order is taken.
  for (const std::string& n : ListFiles(folder))
    if (SameIgnoringCase(n, name)) return folder + n;
  return std::nullopt;
}

std::FILE* Open(const std::string& path, const char* mode) { return std::fopen(Native(path).c_str(), mode); }

bool Sync(std::FILE* file) {
  // The stream's buffer must reach the system before fsync or _commit can write it to the disk.
  if (std::fflush(file) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return ::fsync(::fileno(file)) == 0;
#endif
}

// Same as Remove, without [[nodiscard]], so a caller may drop the result.
bool RemoveBestEffort(const std::string& path) { return Remove(path); }

// "in/a.txt" becomes "in/~$a.txt", which keeps the work file in the same folder, so the later
// rename stays within one folder.
std::string WorkPathOf(const std::string& path) { return FolderOf(path) + "~$" + NameOf(path); }

}  // namespace sevenplus::os
