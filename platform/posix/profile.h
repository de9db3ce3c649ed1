// The host's private-profile (.ini) format, read without the host:
//
//   [Section]
//   Key = value
//
// Section and key names are matched without regard to letter case; blanks
// around names and values are trimmed, and one pair of matching quotes
// around a value is removed. Lines starting with ';' are comments. When a
// section appears more than once, the first occurrence holding the key wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text without blanks, tabs and line ends around it.
std::string_view TrimBlanks(std::string_view text);

// The value of key in section within the text of a profile, if present.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);
