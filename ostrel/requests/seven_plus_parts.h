// A binary file that a station asked for goes out 7PLUS-encoded, one message
// per part. The parts of a whole file are dated over the coming days so that
// no more than the daily part limit fall on one day (the quota of send.bin),
// every other part moved into the next hour when hour spreading is on; a
// single part asked for again goes out at once.
#pragma once

#include <string>

#include "common/server_run.h"
#include "ostrel/state/run_context.h"

// Has the engine cut the file (its full host path) into parts in the
// temporary folder "kesp_7ps.###" of the server folder and writes each part
// as a message to the sender. `name` is the requested name (upper case),
// `part` "All" or a part number (decimal digits without leading zeros).
// Returns the number of part messages written completely (0: none). A part
// message that can't be written completely is removed and neither uses an
// id nor counts against the quota; the temporary folder goes in any case.
[[nodiscard]] int QueueSevenPlusParts(RunContext& run, const std::string& path, const std::string& name,
                        const std::string& part);

// Midnight at the start of the d-th day after today (d >= 1), plus the
// seconds of the current minute, as a HexTime.
HexTime AddDays(RunContext& run, int days);

// Seconds that move `time` to minute 01 of the next hour (alternator 1), or 0
// (alternator 0).
HexTime AddHours(RunContext& run, HexTime time, int alternator);
