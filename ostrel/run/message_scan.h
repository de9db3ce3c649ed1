// The scan of a received message's body: requests, automatic 7PLUS
// servers, and an embedded 7PLUS part or text file handed to its handler.
#pragma once

#include "ostrel/state/run_context.h"

// Scans the open message from its subject on, fills the request fields of
// the run, extracts and dispatches an embedded file, and closes the message.
// A message whose embedded file was handled is marked to be filed away.
void ScanMessage(RunContext& run, TextFile& message);

// Archives or deletes the handled message (the run's last step).
void FileAwayMessage(RunContext& run, const std::string& name);
