// The request services: the catalogue listing and files.
#pragma once

#include <string>

#include "ostrel/run/run_context.h"

enum class RequestResult {
  Sent = 0,       // the file went out
  NotFound = 1,   // no such file offered
  TooBig = 9,     // larger than a station away from home may have
};

void DoSendDir(RunContext& run);
// Serves one "/REQFIL" request; may rewrite the request text in place.
RequestResult DoSendFile(RunContext& run, std::string& request);
