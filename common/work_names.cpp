/*
 * Recognises the names runs give files in the work folder. Each name is lowercased first, so
 * letter case never matters. Record names and work-file names share the run-name test; work-file
 * names also accept the "single" stem and any name starting with "~$".
 */
#include "common/work_names.h"

#include "platform/ascii.h"

namespace {

// Only lowercase letters count, since every caller lowercases the name first.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "<letters>-<16 hex digits>", the name of a run's record without its
// extension.
bool IsRunName(const std::string& stem) {
  const std::size_t dash = stem.find('-');
  // For "ostrel-0123456789abcdef", dash is 6 and the size is 23 = 6 + 17. A leading dash means no
  // letters and is rejected; a second dash among the 16 characters fails the hex test.
  if (dash == 0 || dash == std::string::npos || stem.size() != dash + 17) return false;
  for (std::size_t i = 0; i < dash; ++i)
    if (stem[i] < 'a' || stem[i] > 'z') return false;
  for (std::size_t i = dash + 1; i < stem.size(); ++i)
    if (!IsHexDigit(stem[i])) return false;
  return true;
}

// "s<step>": a step's work file.
bool IsStepExtension(const std::string& extension) {
  // "s" alone is rejected; "s3" and "s12" pass.
  if (extension.size() < 2 || extension[0] != 's') return false;
  return extension.find_first_not_of("0123456789", 1) == std::string::npos;
}

}  // namespace

bool IsRecordName(const std::string& name) {
  const std::string lower = LowerAscii(name);
  return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".job") == 0 &&
         IsRunName(lower.substr(0, lower.size() - 4));
}

bool IsWorkFileName(const std::string& name) {
  const std::string lower = LowerAscii(name);
  // The size must be over 2, so "~$" by itself is not a work name.
  if (lower.size() > 2 && lower.compare(0, 2, "~$") == 0) return true;
  // The first dot splits the name, so "x.a.b" gets the extension "a.b", which none of the tests
  // accept.
  const std::size_t dot = lower.find('.');
  if (dot == std::string::npos) return false;
  const std::string stem = lower.substr(0, dot);
  const std::string extension = lower.substr(dot + 1);
  // "single" has no dash, so it is tested apart from the run names.
  if (stem == "single") return IsStepExtension(extension);
  return IsRunName(stem) && (extension == "job" || extension == "rewrite" || IsStepExtension(extension));
}
