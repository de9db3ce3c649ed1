// File names: the 8.3 name an encoder derives from the original's name,
// and the checks that keep names from remote stations plain.
#pragma once

#include <string>

namespace sevenplus {

std::string Lower(std::string s);
std::string Upper(std::string s);
bool EqualIgnoringCase(const std::string& a, const std::string& b);

struct EncodedNames {
  std::string longName;   // case kept, at most 60 bytes
  std::string base83;     // lower case, at most 8 bytes
  std::string ext83;      // lower case, at most 3 bytes, no dot
  bool truncated = false; // the original name had more than 60 bytes
  std::string Name83() const { return ext83.empty() ? base83 : base83 + "." + ext83; }
};

// Derives the long name and the 8.3 name from a file name without folder.
EncodedNames MakeNames(const std::string& fileName);

// True for a plain name the engine may create in its working folder:
// no folder or drive part, no "." or "..", no control characters or
// characters Windows refuses, no device name, not the engine's report.
bool IsPlainName(const std::string& name);
// True for a device name such as CON, NUL, COM1 or LPT1 (any extension).
bool IsDeviceName(const std::string& name);

}  // namespace sevenplus
