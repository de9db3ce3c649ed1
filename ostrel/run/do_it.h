// Ostrel's run driver: the whole handling of one received personal message.
#pragma once

#include <string>

#include "ostrel/state/run_context.h"

// Handles the message named by the run's command words, step by step.
void DoIt(RunContext& run);

// True when the sender's BBS is the local BBS entry, or continues after it
// with "." (a hierarchical address: N0BBS.#NE.USA at N0BBS); letter case
// is not significant, a carriage return ending the entry is no part of it,
// and an empty entry matches nothing.
bool IsHomeBbs(const std::string& fromBbs, const std::string& entry);
