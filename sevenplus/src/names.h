// File names: the 8.3 name an encoder derives from the original's name,
// the 8.3 names that arrive in headers, reports and indexes, and the safe
// name a received file gets when its own name is not plain.
#pragma once

#include <string>
#include <string_view>

namespace sevenplus {

std::string Lower(std::string s);
std::string Upper(std::string s);
[[nodiscard]] bool EqualIgnoringCase(const std::string& a, const std::string& b);

struct EncodedNames {
  std::string longName;   // case kept, at most 60 bytes
  std::string base83;     // lower case, at most 8 bytes
  std::string ext83;      // lower case, at most 3 bytes, no dot
  bool truncated = false; // the original name had more than 60 bytes
  std::string Name83() const { return ext83.empty() ? base83 : base83 + "." + ext83; }
};

// Derives the long name and the 8.3 name from a file name without folder.
EncodedNames MakeNames(const std::string& fileName);

// The part of an 8.3 name before its last dot.
std::string Base83Of(const std::string& name83);

// An 8.3 name word as received: printable, no characters that make a path.
[[nodiscard]] bool Valid83Word(std::string_view word);

// The shared rule for names from remote stations, as it applies to the
// name a decoded file is written under (blanks inside are common there).
[[nodiscard]] bool IsDecodedFileName(const std::string& name);

// Whether a name from a remote station may be used is decided by the
// shared rule (file_name_rule.h). A name it refuses for a decoded file
// (NameUse::Decoded) is turned into one it accepts: characters it refuses,
// the apostrophe of "', ", and blanks or dots at the end become '_', and a name refused all the
// same (a leading '-', '.' or blank, a device name, the engine's report)
// gets a leading '_'. A name the rule accepts comes back unchanged.
std::string SafeFileName(std::string name);

}  // namespace sevenplus
