// Host paths on a POSIX file system.
//
// The servers name files the way the host terminal program does: backslashes
// (forward slashes are accepted too), drive letters, a current folder per
// drive, and letter case that does not matter. HostPaths turns such a name
// into a native path on this machine:
//
//   * A drive letter is mapped to a native folder through a drive map, e.g.
//     C=/srv/station;D=/mnt/files (from KESTRUM_DRIVES by default). A drive
//     that is not in the map does not exist.
//   * "C:\x" is absolute on drive C, "C:x" relative to drive C's current
//     folder, "\x" rooted on the current drive, "x" relative to the current
//     folder. A name starting with '/' is a native absolute path.
//   * Every component is matched without regard to (ASCII) letter case: an
//     exact match wins, otherwise a name in the folder that differs only in
//     case is taken.
//
// Case-insensitive look-ups go through a per-folder index (lower-cased name
// to names on disk) so that probing many absent names in a folder of
// thousands of files costs two stat() calls and a hash look-up, not a folder
// scan. Names spelled exactly as on disk never depend on the index: they are
// found by stat() first.
//
// In a large folder (a mail folder of years of messages) a process that
// looks up only a few names never lists the folder: each name's spellings
// in other letter case are tried one by one with stat() instead, which
// costs the same in a folder of ten files or of a hundred thousand. Only a
// process that has spent on such tries about what listing the folder costs
// (or that looks up a name of many letters) builds the folder's index. The
// count starts again with every listing: a process that writes message
// after message into a large folder, each dropping the index (below), lists
// the folder once for about a listing's worth of spellings, not once a
// message.
//
// The index is built when a look-up first needs it and rebuilt when the
// folder's modification time (with nanoseconds) has changed. A change made
// through this object drops the folder's index (Forget); the next look-up
// builds it anew. The file system stamps changes with a clock that moves in
// ticks, so an index built in the same tick as the folder's last change
// can't see a change made later in that tick (by the 7PLUS engine, say, or
// the host): while an index is that young, a name it does not hold makes it
// rebuild once more, and names it holds are taken from it.
//
// A folder found under another spelling than the one asked for (a native
// path the servers have put in upper case, "/SRV/STATION/KESTRUM") is
// remembered with its spelling on disk, so that every later path through
// it starts there: it costs the stat() calls of a path on a mapped drive,
// not a look-up per component. What is remembered is checked by the stat()
// of the name looked for in it: a folder that has gone or been renamed is
// looked up again. A folder made later under the very spelling asked for
// (beside the one remembered, differing only in letter case) is not seen
// by this process.
//
// Not thread-safe: the index and the current folders belong to one thread.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class HostPaths {
 public:
  // Drive letter ('A'..'Z') to native root folder (no trailing slash, except
  // for "/" itself).
  using DriveMap = std::map<char, std::string>;

  // Parses "C=/srv/station;D=/mnt/files": the one reading of a drive map
  // for the servers and the archive checker. Letters may be lower case and
  // blanks around entries and around '=' don't matter. An entry that is no
  // mapping is skipped; a letter given twice keeps its first folder. Each
  // such problem is described in *problems when given, so that a program can
  // tell the operator instead of losing a drive silently.
  static DriveMap ParseDriveMap(std::string_view text, std::vector<std::string>* problems = nullptr);
  // The map in the environment variable KESTRUM_DRIVES (empty when unset).
  static DriveMap DriveMapFromEnvironment(std::vector<std::string>* problems = nullptr);

  // The current drive and folder start as the process's working directory:
  // inside a mapped drive that drive and folder, otherwise the native folder.
  explicit HostPaths(DriveMap drives);

  // A host path taken apart: the drive (0 for a native path) and the folder
  // names below its root, with "." and ".." already applied (".." stops at
  // the root, as on the host).
  struct Location {
    char drive = 0;
    std::vector<std::string> parts;
  };

  // Where a host path points, without touching the disk. Empty for a drive
  // that is not mapped. An empty path means the current folder.
  std::optional<Location> Parse(const std::string& hostPath) const;
  // The native path spelled exactly as the location names it.
  std::string NativeOf(const Location& location) const;
  // The host spelling of a location: "C:\A\B", "C:\" or "/a/b".
  static std::string HostOf(const Location& location);

  // The native path of an existing file or folder, its components matched
  // without regard to case. Empty when it does not exist. Fills *info when
  // given (only on success).
  std::optional<std::string> ResolveExisting(const std::string& hostPath,
                                             struct stat* info = nullptr);
  std::optional<std::string> ResolveExisting(const Location& location,
                                             struct stat* info = nullptr);

  // Where a file or folder of that name is to be created or replaced: the
  // folder must exist; the last component takes the spelling of an existing
  // entry that matches it case-insensitively, else it is used as given.
  struct Target {
    std::string native;  // full native path
    std::string folder;  // native path of the containing folder
    std::string name;    // the name within the folder, as it will be on disk
    bool exists = false; // an entry of that name (any spelling) is there now
  };
  std::optional<Target> ResolveForCreate(const std::string& hostPath);

  // Drops a folder's index after a change made by this process.
  void Forget(const std::string& nativeFolder) { indexes_.erase(nativeFolder); }

  // Current drive and folders. These only record the state; moving the
  // process (chdir) is the caller's business.
  char CurrentDrive() const { return currentDrive_; }  // 0: a native folder
  Location CurrentLocation() const;
  void SetCurrent(const Location& location);
  bool IsMapped(char letter) const;
  const DriveMap& Drives() const { return drives_; }

  // How many times a folder was read to build or refresh its index; lets
  // tests and benchmarks see that a look-up did not rescan.
  std::uint64_t FolderScans() const { return folderScans_; }

  // A folder whose listing takes at least this many bytes (about a thousand
  // names) is large. A process tries spellings there with as many stat()
  // calls as the folder has about names, and then builds its index.
  static constexpr std::int64_t kLargeFolderBytes = 32768;
  static constexpr std::int64_t kListingBytesPerName = 32;

 private:
  struct FolderIndex {
    struct timespec mtime {};
    bool young = true;  // built in the tick of the folder's last change
    // lower-cased name -> the names on disk with that spelling, sorted
    std::unordered_map<std::string, std::vector<std::string>> names;
  };

  bool ResolvePrefix(const Location& location, std::size_t count, std::string& native,
                     struct stat& info);
  // The on-disk spelling of `name` in a folder (given with its fresh stat),
  // through the index; empty when nothing in it matches.
  std::optional<std::string> LookUp(const std::string& folder, const struct stat& folderInfo,
                                    const std::string& name);
  void Scan(const std::string& folder, const struct stat& folderInfo, FolderIndex& index);
  std::string RootOf(char drive) const;
  // The native spelling of the first `count` components.
  std::string NativeOf(const Location& location, std::size_t count) const;

  DriveMap drives_;
  char currentDrive_ = 0;
  std::map<char, std::vector<std::string>> driveFolders_;  // per drive, as given
  std::vector<std::string> nativeFolder_;                  // when currentDrive_ == 0
  // The on-disk spelling of `name` in another letter case, tried spelling by
  // spelling; none when `name` has too many letters for that (`tried` false).
  struct VariantLookUp {
    bool tried = false;
    std::optional<std::string> found;
    std::int64_t stats = 0;  // the stat() calls it took
  };
  VariantLookUp LookUpBySpellings(const std::string& folder, const std::string& name);
  // Keeps a folder's spelling on disk (`native`) for the one asked for.
  void RememberSpelling(const std::string& spelled, const std::string& native, const struct stat& info);
  static constexpr std::size_t kMostFolderSpellings = 4096;
  std::unordered_map<std::string, std::string> folderSpellings_;  // spelled -> on disk

  std::unordered_map<std::string, FolderIndex> indexes_;
  std::unordered_map<std::string, std::int64_t> spellingStats_;  // spent per large folder
  std::uint64_t folderScans_ = 0;
};
