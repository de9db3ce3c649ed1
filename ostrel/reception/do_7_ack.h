// Tells the sender of a complete 7PLUS file that it arrived.
#pragma once

#include "ostrel/run/run_context.h"

void Do7Ack(RunContext& run);
