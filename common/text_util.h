// Small text helpers shared by both servers. Host names and commands are
// ASCII; letter case is folded the way the host's file system folds it
// (platform/ascii.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/ascii.h"

// Removes one trailing "\n" when there is one. The host's programs drop
// "the last character" of a line they read, which is the line end; a last
// line that has none keeps all its characters.
void StripLineEnd(std::string& line);
bool EndsWithLineEnd(std::string_view line);

// The name cut before its first '.' (the whole name when it has none).
std::string BaseName(std::string_view name);

// The standard text-to-integer rule: leading white space, an optional sign,
// digits up to the first other character; no digits give 0. Saturates
// instead of overflowing.
int ParseLeadingInt(std::string_view text);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
