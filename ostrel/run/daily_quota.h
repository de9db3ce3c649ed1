// The daily part quota kept in send.bin across runs: how many 7PLUS parts
// count as sent on the record's day and how many wait for later days.
#pragma once

#include "ostrel/run/run_context.h"

// Reads send.bin, rolls it over to today and writes it back; sets the
// run's sentToday and waitingParts. A missing send.bin, or one shorter than
// its 14 bytes, starts today with no parts. Runs before the debug log is
// open: what went wrong is kept in run.quotaProblem for the log.
void QuotaStartOfRun(RunContext& run);
// Adds the parts queued this run and writes send.bin dated today; does
// nothing for a sender at a home BBS. A send.bin that can't be written
// keeps its earlier record and the debug log says so.
void QuotaEndOfRun(RunContext& run);
