/*
 * Returns the first value whose key matches inside the wanted section by reading the text line by
 * line: each bracketed header sets whether the lines after it belong to that section.
 */
#include "platform/posix/profile.h"

#include <cstddef>

#include "platform/ascii.h"

std::string_view TrimBlanks(std::string_view text) {
  const char* blanks = " \t\r\n";
  auto first = text.find_first_not_of(blanks);
  // All blanks gives an empty view, which also keeps last - first + 1 from being computed with
  // npos.
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}


std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  bool inSection = false;
  while (!text.empty()) {
    auto end = text.find_first_of("\r\n");
    std::string_view line = TrimBlanks(text.substr(0, end));
    // A last line with no line end empties the text and ends the loop. A "\r\n" pair leaves an
    // empty line, which is skipped.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      auto close = line.find(']');
      // A header with no ']' is ignored, so the section state stays as it was.
      if (close == std::string_view::npos) continue;
      inSection = EqualsIgnoringCase(TrimBlanks(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!EqualsIgnoringCase(TrimBlanks(line.substr(0, equals)), key)) continue;
    std::string_view value = TrimBlanks(line.substr(equals + 1));
    // Example: "x" becomes x. A lone quote has size 1 and is kept as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}
