/*
 * Hands command lines to the 7PLUS engine linked into the program and turns its result codes into
 * debug-log text. It also sorts codes into those where the system, not the given data, stopped the
 * engine.
 */
#include "common/seven_plus_engine.h"

#include <vector>

#include "common/text_util.h"
#include "sevenplus/do_7plus.h"

int LinkedSevenPlusEngine::Do7plus(const std::string& commandLine) {
  // The engine takes a writable buffer.
  std::vector<char> buffer(commandLine.begin(), commandLine.end());
  // The closing zero ends the C string that Do_7plus reads. The engine gets only this copy, so
  // whatever it writes into the buffer leaves commandLine as it was.
  buffer.push_back('\0');
  return Do_7plus(buffer.data());
}

// Codes 1 and 14 are the table's two write failures: "Write error." and "Couldn't write
// 7plus.fls".
bool IsSystemFailure(int code) { return code == 1 || code == 14 || code == 21; }

std::string SevenPlusResultText(int code) {
  static const char* const kTexts[] = {
      "No errors detected.\n",
      "Write error.\n",
      "File not found.\n",
      "7PLUS header not found.\n",
      "File does not contain expected part.\n",
      "7PLUS header corrrupted.\n",
      "No filename for extracting defined.\n",
      "invalid error report / correction / index file.\n",
      "Max number of parts exceeded.\n",
      "Bit 8 stripped.\n",
      "User break in test_file()\n",
      "Error report generated.\n",
      "Only one or no error report to join\n",
      "Error report/cor-file does not refer to the same original file\n",
      "Couldn't write 7plus.fls\n",
      "Filesize of original file and the size reported in err/cor-file not equal\n",
      "Correction not successful.\n",
      "No CRC found in err/cor-file.\n",
      "Timestamp in metafile differs from that in the correction file.\n",
      "Metafile already exists.\n",
  };
  // The table has 20 entries, so only 0 to 19 index it. A negative code, or one such as 21, gets
  // "Unknown result code 21." instead.
  if (code >= 0 && code < static_cast<int>(sizeof kTexts / sizeof kTexts[0])) return kTexts[code];
  return Format("Unknown result code %d.\n", code);
}
