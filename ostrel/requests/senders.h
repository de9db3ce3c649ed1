// The request services: the catalogue listing, text files and files.
#pragma once

#include <string>

#include "ostrel/run/run_context.h"

enum class RequestResult {
  Sent = 0,       // the file went out
  NotFound = 1,   // no such file offered
  TooBig = 9,     // larger than a station away from home may have
};

// Answers "/REQDIR" with the file catalogue, less its folder lines, cut into
// numbered messages by the text part size.
void DoSendDir(RunContext& run);
// Sends a text file (its full path) as plain text, cut into numbered
// messages by the text part size; the subject is the file's name.
void DoSendText(RunContext& run, const std::string& path);
// Serves one "/REQFIL" request; may rewrite the request text in place.
RequestResult DoSendFile(RunContext& run, std::string& request);
