// Maps a host path as the servers spell it (drive letter, backslashes,
// any letter case) onto a native POSIX path.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace arvet {

// Resolves `host_path` against the drive map `drive_map`
// (the value of KESTRUM_DRIVES, e.g. "C=/srv/station;D=/mnt/files").
//
//  - "X:..."  : drive X is looked up in the map (letter case ignored);
//               an unmapped drive does not exist.
//  - "/..."   : a native path, used exactly as given.
//  - anything else is taken relative to the current folder.
//
// '\' and '/' both separate components. Each component is matched exactly
// if such an entry exists, otherwise by an ASCII case-insensitive match
// among the folder's entries (the lowest such name in byte order wins if
// several differ only in case). ".." is refused so a host path cannot climb
// out of its drive.
//
// Returns the native path of an existing entry, or nullopt if there is none.
std::optional<std::filesystem::path> resolve_host_path(std::string_view host_path,
                                                       std::string_view drive_map);

// The last component of a host path ("C:\IN\TEST.ZIP" -> "TEST.ZIP").
std::string_view host_base_name(std::string_view host_path);

}  // namespace arvet
