// The one rule for file names that come from remote stations: the name in a
// 7PLUS stop line, a " go_text. " line, a 7PLUS header or long-name line, a
// requested file. The servers and the engine both use it, so that a name one
// of them accepts is a name the other one handles the same way.
//
// A plain file name names one file inside the folder where it belongs and
// nothing else:
//   * 1 to 255 bytes, no control characters;
//   * no folder separator (either slash), no drive prefix or other ':', none
//     of the characters Windows refuses (* ? " < > |);
//   * no comma in a name the servers store or hand to the engine (no 8.3
//     name holds one); a decoded file's name may hold commas, but never
//     "', ", which ends the name in the engine's success line
//     ("Decoding successful! 'NAME', N bytes.");
//   * no leading '-': the engine would read a switch;
//   * no blank, except inside a decoded file's name (see NameUse), and never
//     a blank or a dot at the end, which Windows drops (the file written
//     would not be the one named);
//   * not a device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$,
//     CONOUT$, CLOCK$), whatever extension follows;
//   * a usable base name: something before the first dot, and not the
//     engine's report "7plus.out";
//   * not a work name: "~$" at its start marks a file the engine or the
//     servers are still writing.
#ifndef SEVENPLUS_FILE_NAME_RULE_H
#define SEVENPLUS_FILE_NAME_RULE_H

#include <string_view>

namespace kestrum {

enum class NameUse {
  // A name the servers store a received file under or hand to the engine
  // (stop line, go_text line, requested file): a blank would split it into
  // two words of the engine's command line.
  Received,
  // The name a decoded file gets from the 7PLUS long-name line: it is never
  // put on a command line, and long names with blanks are common.
  Decoded,
};

[[nodiscard]] bool IsPlainFileName(std::string_view name, NameUse use = NameUse::Received);

// What ends a decoded file's name in the engine's success line, after the
// name's opening "'": "Decoding successful! 'NAME', N bytes."
inline constexpr std::string_view kSuccessNameEnd = "', ";

// True for CON, NUL, COM1, CONIN$ ... with or without an extension.
[[nodiscard]] bool IsDeviceName(std::string_view name);

// The kinds of received names the servers hand to the engine. Each is a
// plain name with exactly one dot, so that the servers (which cut a base
// name at the first dot) and the engine (which cuts at the last) agree:
//   7PLUS part:      BASE.7PL, or BASE.Pxx with two hexadecimal digits
//   correction file: BASE.COR, or BASE.Cxx with two hexadecimal digits
//   error report:    BASE.ERR
// Letter case does not matter.
[[nodiscard]] bool IsSevenPlusPartName(std::string_view name);
[[nodiscard]] bool IsCorrectionFileName(std::string_view name);
[[nodiscard]] bool IsErrorReportName(std::string_view name);

// The files a decode keeps waiting in its working folder for the parts or
// the correction still to come: its parts (see above), its metafile
// BASE.7MF and its index BASE.7IX. A text carried in a message never takes
// such a name, so that it replaces nothing a decode waits with.
[[nodiscard]] bool IsWaitingDecodeFileName(std::string_view name);

}  // namespace kestrum

#endif
