#include "ostrel/run/daily_quota.h"

void QuotaStartOfRun(RunContext& /*run*/) {}
void QuotaEndOfRun(RunContext& /*run*/) {}
