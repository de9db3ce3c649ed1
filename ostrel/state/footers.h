// The footers that end every text Ostrel writes: the short one, and the
// long one that Ostrel.ini chooses for most replies.
#pragma once

#include <string>

// The version the host and remote stations see: in the version box and in
// every footer. It stays as the host knows it; the release's own version
// (KESTRUM_RELEASE_VERSION) is what --version, "/info" and the check show.
inline constexpr char kOstrelShownVersion[] = "2.2R (32Bit)";

std::string OstrelShortFooter();
std::string OstrelLongFooter();
inline std::string OstrelFooter(bool longFooter) { return longFooter ? OstrelLongFooter() : OstrelShortFooter(); }
