// Host file-name patterns: '*' for any run of characters, '?' for one,
// letter case not significant. "*.*" matches every name, with or without a
// dot, as it does on the host.
#pragma once

#include <string_view>

bool WildcardMatch(std::string_view pattern, std::string_view name);
