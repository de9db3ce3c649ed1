// What Tamsel does with a file the engine put together, after a decode or a
// correction: the operator's note, filing into 7decode, the archive listing
// and the 7PLUS log, in Tamsel's words.
#pragma once

#include <string>

#include "tamsel/state/tamsel_run.h"

enum class ListingEnd {
  LineEnds,  // two line ends after the listing (after a decode)
  Nothing,   // the note goes on with its footer (after a correction)
};

// Writes the success note for `name` (letter case as the engine wrote it):
// its head, where the file went, a ZIP archive's listing, the footer block.
// False when the note could not be written completely (it is then removed
// and not counted).
[[nodiscard]] bool WriteTamselSuccessNote(TamselRun& run, const std::string& name, ListingEnd listingEnd,
                            bool logDeletingAndCalling);
