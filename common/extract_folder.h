// What a new file carried in a message may not replace in the extract folder
// (7extract), which both servers share with the engine: a waiting 7PLUS part
// of another file, and a decoded file left there for the operator.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/free_name.h"
#include "common/server_run.h"
#include "platform/platform.h"

// Which original file a 7PLUS part belongs to, as far as its header line and
// stop line tell.
struct PartIdentity {
  std::string name83;          // the header's 8.3 name
  std::int64_t size = 0;       // the original's size in the header
  std::uint32_t timestamp = 0; // the stop line's timestamp; 0 when it gives none
};

// From a header line (" go_7+. 001 of 005 DATA.BIN     0020000 ...", the
// marker anywhere in the line) and the part's stop line (" stop_7+.
// (DATA.P01/05) [58A63905]"); none when the header gives no name and size.
std::optional<PartIdentity> PartIdentityOf(std::string_view headerLine, std::string_view stopLine);

// Two parts belong to one file when they name the same 8.3 name (in any
// letter case) and size and, when both carry one, the same timestamp.
bool SameOriginalFile(const PartIdentity& a, const PartIdentity& b);

// How a server tells the operator of a received part of another file than
// the one whose parts wait under its name: each words its note its own way.
struct ForeignPartNotice {
  std::string noteHead;     // the N record's head, "N\n<callsign>\nSYSTEM\n\n<title>\n"
  std::string noteFooter;
  NameForm noteName = NameForm::SingleStep;
  std::string sender;       // the newcomer's sender, as the note names it
};

// Looks at the parts waiting in 7extract under the base name of `name`
// (BASE.7PL or BASE.Pxx): the one of that very name when it waits, else the
// first of BASE.P01, BASE.7PL, or any other. A newcomer that can't be told
// to belong to the same file is foreign: it is neither to replace nor to join
// them. Then the debug log says so, the operator's note names both senders and says
// that the run's message was left where it is, and true is returned. A
// waiting part without a readable header, or none at all, takes any
// newcomer.
[[nodiscard]] bool KeptFromWaitingParts(ServerRun& run, const std::string& name, const std::string& markerLine,
                          const std::string& stopLine, const ForeignPartNotice& notice);

// True when a text carried in a message may be stored as `path` in the
// extract folder: no file of that name is there, or the one there is itself
// a text an earlier message carried (it ends with a server's trailer,
// "Originator : ..." or "Sender - ..."). A decoded file the engine left there
// for the operator is never replaced.
[[nodiscard]] bool CarriedTextMayReplace(Platform& platform, const std::string& path);
