// Everything the engine needs from the operating system, in one place:
// file times as DOS local timestamps, listing a folder, finding a file
// whatever its letter case, deleting, renaming and opening files.
// os.cpp holds a POSIX and a Windows implementation.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace sevenplus::os {

// Line end of every text file the engine writes (parts, reports,
// correction files, 7plus.out).
#ifdef _WIN32
inline constexpr const char* kTextLineEnd = "\r\n";
#else
inline constexpr const char* kTextLineEnd = "\n";
#endif

bool IsSeparator(char c);
// Folder part of a name including its last separator ("" when none).
std::string FolderOf(const std::string& path);
// Name without its folder.
std::string NameOf(const std::string& path);

[[nodiscard]] bool IsFile(const std::string& path);
[[nodiscard]] bool IsFolder(const std::string& path);
[[nodiscard]] std::optional<std::int64_t> FileSize(const std::string& path);

// Looks for `name` in `folder` ("" = current folder): an exact match
// first, else a match that ignores ASCII letter case. Returns the path to
// open (folder + the name as stored).
[[nodiscard]] std::optional<std::string> FindFile(const std::string& folder, const std::string& name);
// Names of the plain files in a folder.
[[nodiscard]] std::vector<std::string> ListFiles(const std::string& folder);

[[nodiscard]] std::FILE* Open(const std::string& path, const char* mode);
// Deletes a file; true if it went. For a caller that acts on the outcome.
[[nodiscard]] bool Remove(const std::string& path);
// The one delete whose outcome may be ignored: the caller goes on the same
// way whether the file went or stayed (a work file of a write that failed,
// sources no longer needed, what a failed step leaves behind). What stays
// is a work file, which nothing reads and the next write of it replaces, or
// a file the next call finds and deals with again. True if it went, for a
// caller that counts (a series of parts ends at a gap).
bool RemoveBestEffort(const std::string& path);
// Renames, replacing an existing target.
[[nodiscard]] bool Rename(const std::string& from, const std::string& to);
// Renames as Rename does and puts the change on the disk (the folders of
// both names), so that a power cut can't bring the old name back once the
// call has deleted what the file replaces (the parts of a decoded file).
// False when the rename or a sync failed; after a failed sync the file may
// have its new name.
[[nodiscard]] bool RenameSynced(const std::string& from, const std::string& to);
// Puts what was written to an open file on the disk itself (after
// flushing the stream), so that a file renamed into place afterwards can't
// come back empty after a power cut.
[[nodiscard]] bool Sync(std::FILE* file);

// The name a file is written under until it is whole: "~$" before its name,
// in its folder. Nothing takes such a name for one of its files, and a
// name from a remote station never is one.
std::string WorkPathOf(const std::string& path);

// Modification time as a DOS timestamp in local time (0 when unknown).
[[nodiscard]] std::uint32_t DosTime(const std::string& path);
// Sets access and modification time from a DOS local timestamp where the
// system can; a file whose time cannot be set keeps the time it was
// written at, which is all a reader loses.
void SetDosTime(const std::string& path, std::uint32_t dos);

}  // namespace sevenplus::os
