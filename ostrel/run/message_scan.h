// The scan of a received message's body: requests, automatic 7PLUS
// servers, and an embedded 7PLUS part or text file handed to its handler.
#pragma once

#include "ostrel/run/run_context.h"

// Scans the open message from its subject on, fills the request fields of
// the run, extracts and dispatches an embedded file, and closes the message.
void ScanMessage(RunContext& run, TextFile& message);
