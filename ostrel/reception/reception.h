// 7PLUS reception: decoding a received part, applying a received
// correction file, and answering an error report about a file sent from
// here. Each works in the extract folder on a file the body scan saved.
#pragma once

#include <string>

#include "ostrel/state/run_context.h"

// Each returns false when something it made from the received message
// could not be written completely (or the engine could not be run where it
// belongs): the message then stays where it is.

// Decodes the 7PLUS part saved as run.sevenPlusName in the extract folder.
[[nodiscard]] bool Do7(RunContext& run);
// Applies the correction file saved under `name` in the extract folder.
[[nodiscard]] bool DoCor(RunContext& run, const std::string& name);
// Answers the error report saved under `name` with a correction file.
[[nodiscard]] bool DoErr(RunContext& run, const std::string& name);
