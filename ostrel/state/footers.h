// The footers that end every text Ostrel writes: the short one, and the
// long one that Ostrel.ini chooses for most replies.
#pragma once

#include <string>

std::string OstrelShortFooter();
std::string OstrelLongFooter();
inline std::string OstrelFooter(bool longFooter) { return longFooter ? OstrelLongFooter() : OstrelShortFooter(); }
