// Tamsel's run: one received bulletin. DoBulletin reads the bulletin's
// sender, looks through its body for a 7PLUS part or a text file between
// the 7PLUS markers, copies it into 7extract and hands a part to DoBull7 and
// a correction file to DoBullCor.
#pragma once

#include <string>

#include "tamsel/state/tamsel_run.h"

// The whole handling of the bulletin named by the run's command words.
void DoBulletin(TamselRun& run);

// Decodes the part saved as run.sevenPlusName in 7extract; asks the
// bulletin's sender for a correction file when the engine reports lines
// missing. False when something it made could not be written completely.
[[nodiscard]] bool DoBull7(TamselRun& run);

// Applies the correction file saved under `name` in 7extract to the decode
// waiting there. False when something it made could not be written
// completely.
[[nodiscard]] bool DoBullCor(TamselRun& run, const std::string& name);

// The header's sender and BBS from the bulletin's first line: from its
// fourteenth character on, "CALL@BBS", or the callsign alone.
void ReadBulletinSender(const std::string& firstLine, MessageHeader& header);
