// Keeps a handled message in the host's archive\7plus folder.
#pragma once

#include <string>

#include "ostrel/state/run_context.h"

// Copies the received message into archive\7plus under `name` (or, when
// that name is taken, the next free one: FILE_1.7PL, FILE_2.7PL ...) and
// deletes it, only once the copy is complete. Missing archive folders are
// created. False (and the message left in place) when the copy fails.
[[nodiscard]] bool MoveMessage(RunContext& run, const std::string& messagePath, const std::string& name);
