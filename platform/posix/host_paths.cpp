#include "platform/posix/host_paths.h"

#include "platform/ascii.h"
#include "platform/posix/profile.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }


// Applies the components of `text` to `parts`: separators of either kind,
// "." ignored, ".." going up but never above the root.
void Apply(std::string_view text, std::vector<std::string>& parts) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    std::string_view part = text.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
}

std::string Child(const std::string& folder, const std::string& name) {
  if (folder == "/") return "/" + name;
  return folder + "/" + name;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether an index of a folder whose modification time is `mtime`, built
// from `start` (the coarse clock the kernel stamps changes with) on, could
// miss a later change that leaves the time as it is. On a file system that
// keeps nanoseconds that is so while the clock is still in the tick of the
// change; one that keeps whole seconds (a zero nanosecond part) may round to
// two, and one that keeps hundredths to ten milliseconds.
bool IsYoung(const struct timespec& mtime, const struct timespec& start) {
  std::int64_t granularityNs = 1;
  if (mtime.tv_nsec == 0)
    granularityNs = 2'000'000'000;
  else if (mtime.tv_nsec % 10'000'000 == 0)
    granularityNs = 10'000'000;
  const std::int64_t startNs = static_cast<std::int64_t>(start.tv_sec) * 1'000'000'000 + start.tv_nsec;
  const std::int64_t mtimeNs = static_cast<std::int64_t>(mtime.tv_sec) * 1'000'000'000 + mtime.tv_nsec;
  return startNs < mtimeNs + granularityNs;
}

}  // namespace

HostPaths::DriveMap HostPaths::ParseDriveMap(std::string_view text,
                                             std::vector<std::string>* problems) {
  DriveMap drives;
  auto complain = [problems](const std::string& problem) {
    if (problems) problems->push_back(problem);
  };
  while (!text.empty()) {
    auto end = text.find(';');
    std::string_view entry = TrimBlanks(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (entry.empty()) continue;
    auto equals = entry.find('=');
    std::string_view letter = TrimBlanks(entry.substr(0, equals));
    std::string root(equals == std::string_view::npos ? std::string_view{}
                                                      : TrimBlanks(entry.substr(equals + 1)));
    if (letter.size() != 1 || !IsLetter(letter[0]) || root.empty() || root[0] != '/') {
      complain("'" + std::string(entry) + "' is no drive mapping (write it as C=/native/folder)");
      continue;
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const char drive = UpperAscii(letter[0]);
    auto [it, added] = drives.emplace(drive, root);
    if (!added && it->second != root)
      complain(std::string("drive ") + drive + ": is mapped twice; " + it->second + " is used, not " + root);
  }
  return drives;
}

HostPaths::DriveMap HostPaths::DriveMapFromEnvironment(std::vector<std::string>* problems) {
  const char* text = std::getenv("KESTRUM_DRIVES");
  return text ? ParseDriveMap(text, problems) : DriveMap{};
}

HostPaths::HostPaths(DriveMap drives) {
  for (auto& [letter, root] : drives) {
    std::string clean = root;
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    drives_[UpperAscii(letter)] = clean;
  }

  char buffer[PATH_MAX];
  std::string cwd = getcwd(buffer, sizeof buffer) ? buffer : "/";

  // The drive whose root holds the working directory; the deepest one when
  // mapped roots nest. getcwd() gives the path with links resolved, so the
  // roots are compared in that form too.
  char bestDrive = 0;
  std::size_t bestLength = 0;
  std::string bestRest;
  for (const auto& [letter, root] : drives_) {
    char* real = realpath(root.c_str(), nullptr);
    if (!real) continue;
    std::string rootReal = real;
    std::free(real);
    std::string rest;
    if (cwd == rootReal) {
      rest.clear();
    } else if (rootReal == "/") {
      rest = cwd;
    } else if (cwd.compare(0, rootReal.size(), rootReal) == 0 && cwd.size() > rootReal.size() &&
               cwd[rootReal.size()] == '/') {
      rest = cwd.substr(rootReal.size());
    } else {
      continue;
    }
    if (bestDrive == 0 || rootReal.size() > bestLength) {
      bestDrive = letter;
      bestLength = rootReal.size();
      bestRest = rest;
    }
  }
  if (bestDrive) {
    currentDrive_ = bestDrive;
    Apply(bestRest, driveFolders_[bestDrive]);
  } else {
    currentDrive_ = 0;
    Apply(cwd, nativeFolder_);
  }
}

bool HostPaths::IsMapped(char letter) const { return drives_.count(UpperAscii(letter)) != 0; }

std::string HostPaths::RootOf(char drive) const {
  if (drive == 0) return "";
  auto it = drives_.find(drive);
  if (it == drives_.end() || it->second == "/") return "";
  return it->second;
}

std::optional<HostPaths::Location> HostPaths::Parse(const std::string& hostPath) const {
  Location location;
  std::string_view rest = hostPath;
  if (hostPath.size() >= 2 && IsLetter(hostPath[0]) && hostPath[1] == ':') {
    location.drive = UpperAscii(hostPath[0]);
    if (!IsMapped(location.drive)) return std::nullopt;
    rest.remove_prefix(2);
    if (rest.empty() || !IsSeparator(rest[0])) {
      auto it = driveFolders_.find(location.drive);
      if (it != driveFolders_.end()) location.parts = it->second;
    }
  } else if (!hostPath.empty() && hostPath[0] == '/') {
    location.drive = 0;
  } else if (!hostPath.empty() && hostPath[0] == '\\') {
    location.drive = currentDrive_;
  } else {
    location = CurrentLocation();
  }
  Apply(rest, location.parts);
  return location;
}

std::string HostPaths::NativeOf(const Location& location) const {
  return NativeOf(location, location.parts.size());
}

std::string HostPaths::NativeOf(const Location& location, std::size_t count) const {
  std::string native = RootOf(location.drive);
  for (std::size_t i = 0; i < count; ++i) {
    native += '/';
    native += location.parts[i];
  }
  return native.empty() ? "/" : native;
}

std::string HostPaths::HostOf(const Location& location) {
  if (location.drive == 0) {
    std::string native;
    for (const auto& part : location.parts) native += "/" + part;
    return native.empty() ? "/" : native;
  }
  std::string host(1, location.drive);
  host += ":\\";
  for (std::size_t i = 0; i < location.parts.size(); ++i) {
    if (i) host += '\\';
    host += location.parts[i];
  }
  return host;
}

HostPaths::Location HostPaths::CurrentLocation() const {
  Location location;
  location.drive = currentDrive_;
  if (currentDrive_ == 0) {
    location.parts = nativeFolder_;
  } else {
    auto it = driveFolders_.find(currentDrive_);
    if (it != driveFolders_.end()) location.parts = it->second;
  }
  return location;
}

void HostPaths::SetCurrent(const Location& location) {
  currentDrive_ = location.drive;
  if (location.drive == 0) {
    nativeFolder_ = location.parts;
  } else {
    driveFolders_[location.drive] = location.parts;
  }
}

std::optional<std::string> HostPaths::ResolveExisting(const std::string& hostPath,
                                                      struct stat* info) {
  auto location = Parse(hostPath);
  if (!location) return std::nullopt;
  return ResolveExisting(*location, info);
}

std::optional<std::string> HostPaths::ResolveExisting(const Location& location,
                                                      struct stat* info) {
  std::string native;
  struct stat found {};
  if (!ResolvePrefix(location, location.parts.size(), native, found)) return std::nullopt;
  if (info) *info = found;
  return native;
}

// Resolves the first `count` components. A name in a folder found before
// under another spelling is looked for there first: one stat() when it is
// spelled as on disk. Otherwise the path as spelled is tried with one
// stat(); only when that misses is the folder above resolved (the same
// way) and the name looked up in its index.
bool HostPaths::ResolvePrefix(const Location& location, std::size_t count, std::string& native,
                              struct stat& info) {
  const std::string spelled = NativeOf(location, count);
  if (count == 0) {
    if (stat(spelled.c_str(), &info) != 0) return false;
    native = spelled;
    return true;
  }
  const std::string& name = location.parts[count - 1];
  std::string folder;
  struct stat folderInfo {};
  bool triedAsSpelled = false;  // `name` itself was looked for in `folder`
  bool pathTried = false;       // the path as spelled was
  if (auto known = folderSpellings_.find(NativeOf(location, count - 1)); known != folderSpellings_.end()) {
    native = Child(known->second, name);
    if (stat(native.c_str(), &info) == 0) {
      RememberSpelling(spelled, native, info);
      return true;
    }
    // Spelled otherwise, not there, or the folder itself has gone.
    if (stat(known->second.c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode)) {
      folder = known->second;
      triedAsSpelled = true;
    } else {
      folderSpellings_.erase(known);
    }
  } else {
    if (stat(spelled.c_str(), &info) == 0) {
      native = spelled;
      return true;
    }
    pathTried = true;
  }
  if (!triedAsSpelled) {
    if (!ResolvePrefix(location, count - 1, folder, folderInfo)) return false;
    if (!S_ISDIR(folderInfo.st_mode)) return false;
    // Found as spelled, the folder was tried above with the whole path.
    triedAsSpelled = pathTried && folder == NativeOf(location, count - 1);
  }
  // In a folder found under another spelling, a name spelled as on disk
  // wins over one that differs in letter case.
  native = Child(folder, name);
  if (!triedAsSpelled && stat(native.c_str(), &info) == 0) {
    RememberSpelling(spelled, native, info);
    return true;
  }
  auto real = LookUp(folder, folderInfo, name);
  if (!real) return false;
  native = Child(folder, *real);
  if (stat(native.c_str(), &info) != 0) return false;
  RememberSpelling(spelled, native, info);
  return true;
}

void HostPaths::RememberSpelling(const std::string& spelled, const std::string& native, const struct stat& info) {
  if (!S_ISDIR(info.st_mode) || spelled == native) return;
  // A process looks up a few folders; one that looks up ever new ones
  // starts again rather than grow without end.
  if (folderSpellings_.size() >= kMostFolderSpellings) folderSpellings_.clear();
  folderSpellings_[spelled] = native;
}

std::optional<HostPaths::Target> HostPaths::ResolveForCreate(const std::string& hostPath) {
  auto location = Parse(hostPath);
  if (!location || location->parts.empty()) return std::nullopt;
  Target target;
  struct stat folderInfo {};
  if (!ResolvePrefix(*location, location->parts.size() - 1, target.folder, folderInfo) ||
      !S_ISDIR(folderInfo.st_mode)) {
    return std::nullopt;
  }
  const std::string& name = location->parts.back();
  struct stat entryInfo {};
  if (lstat(Child(target.folder, name).c_str(), &entryInfo) == 0) {
    target.name = name;
    target.exists = true;
  } else if (auto real = LookUp(target.folder, folderInfo, name)) {
    target.name = *real;
    target.exists = true;
  } else {
    target.name = name;
  }
  target.native = Child(target.folder, target.name);
  return target;
}

namespace {

std::optional<std::string> Spelling(const std::unordered_map<std::string, std::vector<std::string>>& names,
                                    const std::string& name) {
  auto it = names.find(LowerAscii(name));
  if (it == names.end() || it->second.empty()) return std::nullopt;
  const auto& spellings = it->second;
  if (std::find(spellings.begin(), spellings.end(), name) != spellings.end()) return name;
  return spellings.front();
}

}  // namespace

HostPaths::VariantLookUp HostPaths::LookUpBySpellings(const std::string& folder,
                                                      const std::string& name) {
  // 2^letters spellings; twelve letters are 4096 stat() calls at the most,
  // still less than listing a large folder.
  constexpr int kMostLetters = 12;
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters.push_back(i);
  }
  VariantLookUp result;
  if (letters.size() > kMostLetters) return result;
  result.tried = true;
  // Masks in rising order give the spellings in byte order (a capital
  // sorts before its small letter), so the first one found is the one the
  // index would choose among several.
  std::string spelling = name;
  struct stat info {};
  const std::uint32_t count = 1u << letters.size();
  for (std::uint32_t mask = 0; mask < count; ++mask) {
    for (std::size_t bit = 0; bit < letters.size(); ++bit) {
      const char c = name[letters[bit]];
      const bool small = (mask >> (letters.size() - 1 - bit)) & 1u;
      spelling[letters[bit]] = small ? LowerAscii(c) : UpperAscii(c);
    }
    if (spelling == name) continue;
    ++result.stats;
    if (lstat(Child(folder, spelling).c_str(), &info) == 0) {
      result.found = spelling;
      return result;
    }
  }
  return result;
}

std::optional<std::string> HostPaths::LookUp(const std::string& folder,
                                             const struct stat& folderInfo,
                                             const std::string& name) {
  const auto known = indexes_.find(folder);
  const bool indexCurrent = known != indexes_.end() && SameTime(known->second.mtime, folderInfo.st_mtim);
  if (!indexCurrent && folderInfo.st_size >= kLargeFolderBytes) {
    std::int64_t& spent = spellingStats_[folder];
    if (spent < folderInfo.st_size / kListingBytesPerName) {
      VariantLookUp byName = LookUpBySpellings(folder, name);
      spent += byName.stats;
      if (byName.tried) return byName.found;
    }
  }
  auto [it, added] = indexes_.try_emplace(folder);
  FolderIndex& index = it->second;
  const bool rebuilt = added || !SameTime(index.mtime, folderInfo.st_mtim);
  if (rebuilt) Scan(folder, folderInfo, index);
  auto found = Spelling(index.names, name);
  if (!found && !rebuilt && index.young) {
    Scan(folder, folderInfo, index);
    found = Spelling(index.names, name);
  }
  return found;
}

void HostPaths::Scan(const std::string& folder, const struct stat& folderInfo,
                     FolderIndex& index) {
  struct timespec start {};
  clock_gettime(CLOCK_REALTIME_COARSE, &start);
  ++folderScans_;
  spellingStats_.erase(folder);  // the spellings tried so far are paid for
  index.names.clear();
  index.mtime = folderInfo.st_mtim;
  index.young = IsYoung(folderInfo.st_mtim, start);
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    index.young = true;  // try again next time rather than trust an empty index
    return;
  }
  while (struct dirent* entry = readdir(dir)) {
    std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    index.names[LowerAscii(entryName)].push_back(std::move(entryName));
  }
  closedir(dir);
  for (auto& [lower, spellings] : index.names) {
    if (spellings.size() > 1) std::sort(spellings.begin(), spellings.end());
  }
}
