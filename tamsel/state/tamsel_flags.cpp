/*
 * Reads Tamsel.ini's first three lines, by position, into the flags. Each flag is on only when the
 * number after its "=" is exactly 1.
 */
#include "tamsel/state/tamsel_flags.h"

#include "common/text_util.h"
#include "platform/text_file.h"

TamselFlags ReadTamselFlags(Platform& platform, const std::string& serverFolder) {
  TamselFlags flags;
  TextFile file;
  // A missing file leaves all three flags at their start values.
  if (!file.Open(platform, serverFolder + "\\Tamsel.ini", FileMode::Read)) return flags;
  bool* const order[] = {&flags.debug, &flags.keepBulletin, &flags.overwriteDecoded};
  std::string line;
  for (bool* flag : order) {
    // A file with fewer lines leaves the later flags at their start values.
    if (!file.ReadLine(line)) break;
    std::size_t equals = line.find('=');
    // A line without '=' holds no number: the flag is off.
    *flag = equals != std::string::npos && ParseLeadingInt(line.substr(equals + 1)) == 1;
  }
  return flags;
}
