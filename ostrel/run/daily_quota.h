// The daily part quota kept in send.bin across runs.
#pragma once

#include "ostrel/run/run_context.h"

// Reads send.bin, rolls it over to today and writes it back; sets the
// run's sentToday and waitingParts.
void QuotaStartOfRun(RunContext& run);
// Adds the parts queued this run and writes send.bin.
void QuotaEndOfRun(RunContext& run);
