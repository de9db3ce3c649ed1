// What a new file carried in a message may not replace in the extract folder
// (7extract), which both servers share with the engine: a waiting 7PLUS part
// of another file, and a decoded file left there for the operator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// A received part that would replace or join waiting parts of another file.
struct ForeignPart {
  std::string waitingName;    // the waiting part it was compared with
  std::string waitingSender;  // who sent that one, as its trailer says; "" when unknown
};

// Looks at the parts waiting in the extract folder under the base name of
// `name` (BASE.7PL or BASE.Pxx): the one of that very name when it waits,
// else the first of BASE.7PL, BASE.P01 ... BASE.PFF. A newcomer that can't
// be told to belong to the same file is foreign; a waiting part without a
// readable header, or none at all, takes any newcomer.
std::optional<ForeignPart> FindForeignPart(Platform& platform, const std::string& extractFolder,
                                           const std::string& name,
                                           const std::optional<PartIdentity>& newcomer);

// The operator note's text about such a part: who sent which, and that the
// message (or bulletin) at `messagePath` was left where it is.
std::string ForeignPartNote(const std::string& name, const std::string& sender, const ForeignPart& foreign,
                            const std::string& extractFolder, const std::string& messagePath);

// True when a text carried in a message may be stored as `path` in the
// extract folder: no file of that name is there, or the one there is itself
// a text an earlier message carried (it ends with a server's trailer,
// "Originator : ..." or "Sender - ..."). A decoded file the engine left there
// for the operator is never replaced.
bool CarriedTextMayReplace(Platform& platform, const std::string& path);
