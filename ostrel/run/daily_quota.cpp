#include "ostrel/run/daily_quota.h"

// The quota record comes with the file service, which is what spends it;
// until then send.bin is neither read nor written.

void QuotaStartOfRun(RunContext& /*run*/) {}

void QuotaEndOfRun(RunContext& run) {
  DebugLog(run, "The daily part quota is not built yet: send.bin is neither read nor written\n");
}
