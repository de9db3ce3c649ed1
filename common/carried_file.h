// The file a received message or bulletin carries, found and taken out the
// same way by both servers. The body is read for its first marker line
// (" go_7+. " opens a 7PLUS part, " go_text. NAME" a text such as a
// correction file or an error report), and an automatic 7PLUS server named
// on the way is noted. The name comes from a remote station, so it is
// checked; a part of another file than the one waiting under its name, or a
// text that would replace a decoded file, is refused; then the file is
// copied into 7extract with the server's trailer. What the servers decide
// differently is said in CarriedFileRules, each server's in one place.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/embedded_file.h"
#include "common/extract_folder.h"
#include "common/server_run.h"
#include "platform/text_file.h"

enum class Marker { None, TextFile, SevenPlusPart };

// Where a part's stop line (" stop_7+. (NAME.P01/05) ...") is looked for,
// and what it must hold to name the part.
enum class StopLineRule {
  // From the message's first line; "(NAME" with no ")" or "/" after it
  // names the rest of the line.
  FromTheStart,
  // From the line after the marker; the name must end at ")" or "/".
  AfterTheMarker,
};

// How a server words its debug log's lines about the carried file.
struct CarriedFileWords {
  std::string carrier;         // "message" or "bulletin"
  std::string refusedEnd;      // ends the line about a name that is refused
  std::string notReplacedEnd;  // ends "7extract holds a file named NAME "
  std::string notCreatedEnd;   // ends "Couldn't create TARGET"
  bool tellsWhereSaved = false;  // "7+ file : NAME saved as TARGET" before the copy
};

struct CarriedFileRules {
  // The scan starts at `firstLine` when the server has read it already (a
  // personal message's subject), else at the next line of the message;
  // `firstLineNumber` is its number in the message (1-based).
  std::optional<std::string> firstLine;
  int firstLineNumber = 1;
  // Told the first automatic 7PLUS server a line names ("AUTO7P",
  // "7PSERV"), once.
  std::function<void(const std::string&)> autoServer;
  // Told every line that is not empty, upper case until an automatic
  // server was named (the first such line included); may be empty.
  std::function<void(const std::string&)> eachLine;
  StopLineRule stopLine = StopLineRule::AfterTheMarker;
  // The texts the server hands to the engine (correction files, error
  // reports): a decoded file is never named like them, so they may replace
  // a file of their name in 7extract.
  std::function<bool(const std::string&)> handsOn;
  TrailerForm trailer = TrailerForm::PersonalMail;  // written after the copy
  // How the operator is told of a part of another file, as the header
  // reads once the scan is over.
  std::function<ForeignPartNotice()> notice;
  CarriedFileWords words;
};

struct CarriedFile {
  enum class Outcome {
    None,          // no marker line: the message carries no file
    Refused,       // the name or the file may not be taken: nothing extracted
    NotExtracted,  // the copy could not be made whole
    Extracted,     // the file lies in 7extract as `name`
  };
  Outcome outcome = Outcome::None;
  Marker marker = Marker::None;
  std::string name;  // as the message gives it
};

// Finds and takes out the file the open message carries (read from where
// it stands, see `firstLine`), as a step of the run's record. The run's
// sevenPlusName becomes the name once it is checked.
[[nodiscard]] CarriedFile TakeCarriedFile(ServerRun& run, TextFile& message, const CarriedFileRules& rules);
