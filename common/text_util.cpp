/*
 * Small text helpers: line-end trimming, cutting a name at its first dot, a saturating integer
 * parse, and printf-style formatting that measures its output first and then fills a string of
 * that size.
 */
#include "common/text_util.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>

void StripLineEnd(std::string& line) {
  // Only a single '\n' is removed; a '\r' before it stays in the line.
  if (EndsWithLineEnd(line)) line.pop_back();
}

bool EndsWithLineEnd(std::string_view line) { return !line.empty() && line.back() == '\n'; }

std::string BaseName(std::string_view name) {
  // When there is no dot, find gives npos and substr keeps the whole name; ".cfg" gives an empty
  // string.
  return std::string(name.substr(0, name.find('.')));
}

int ParseLeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping at INT_MAX+1 keeps long input from overflowing, and lets "-2147483648" land exactly
    // on INT_MIN, while "99999999999" ends as INT_MAX.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // This first call only measures the output; it works on a copy because a va_list can be walked
  // only once.
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  // A length of zero, or a negative one from a formatting error, leaves the result empty.
  if (length > 0) {
    // The extra byte holds the null that vsnprintf writes; it is trimmed off again below.
    out.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(length));
  }
  va_end(args);
  return out;
}
