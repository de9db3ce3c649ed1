/*
 * Extends the per-character LowerAscii and UpperAscii to whole strings and builds the case-blind
 * comparisons and listing order on them.
 */
#include "platform/ascii.h"

#include <algorithm>

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

// Sizes are compared first, so std::equal never reads past the end of b.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool ListingOrder(std::string_view a, std::string_view b) {
  const auto folded = [](char x, char y) { return LowerAscii(x) < LowerAscii(y); };
  // Folded order decides; only when neither folded name precedes the other do raw bytes decide, so
  // "A" (65) sorts before "a" (97).
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) return false;
  return a < b;
}
