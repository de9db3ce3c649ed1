// Letter case as the host's file system folds it: the ASCII letters only,
// whatever the locale. The one implementation for the platform layer and
// the servers' logic.
#pragma once

#include <string>
#include <string_view>

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// The order in which both platforms list a folder: letter case not
// significant, names that differ only in case in byte order.
bool ListingOrder(std::string_view a, std::string_view b);
