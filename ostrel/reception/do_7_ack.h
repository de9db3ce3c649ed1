// Tells the sender of a complete 7PLUS file that it arrived.
#pragma once

#include "ostrel/state/run_context.h"

// False when the reply could not be written completely (it is then removed
// and uses no message id).
[[nodiscard]] bool Do7Ack(RunContext& run);
