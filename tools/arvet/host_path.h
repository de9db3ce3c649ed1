// Host paths as the servers hand them to the checker. Resolving them goes
// through the servers' own HostPaths (platform/posix/host_paths.h), so that
// a drive map in KESTRUM_DRIVES reads the same to both.
#pragma once

#include <string_view>

namespace arvet {

// The last component of a host path ("C:\IN\TEST.ZIP" -> "TEST.ZIP").
std::string_view host_base_name(std::string_view host_path);

}  // namespace arvet
