/*
 * Takes what follows the last backslash, slash or colon, or the whole path when none occurs.
 */
#include "tools/arvet/host_path.h"

namespace arvet {

std::string_view host_base_name(std::string_view host_path) {
  const auto cut = host_path.find_last_of("\\/:");
  return cut == std::string_view::npos ? host_path : host_path.substr(cut + 1);
}

}  // namespace arvet
