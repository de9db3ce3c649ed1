// The request services: the catalogue listing, text files and files.
#pragma once

#include <string>

#include "ostrel/state/run_context.h"

// What became of a "/REQFIL" request; the driver logs 0 as a success, 9 as
// too big, 5 as not sent and every other code as not found.
enum class RequestResult {
  Sent = 0,         // the file went out
  NotFound = 1,     // neither in the catalogue nor in an htm* folder
  NoCatalogue = 2,  // dirc.txt is missing
  BadPart = 3,      // a part selection that is no number from 1 up, or no part made
  FileMissing = 4,  // listed, but the file isn't there (or can't be opened)
  NotSent = 5,      // a message of the answer could not be written completely
  TooBig = 9,       // larger than a station away from its home BBS may have whole
};

// Text or binary by the first block of 99 bytes that does not begin with a
// line feed: printable ASCII and the usual control characters are text. A
// file that can't be read counts as binary (it is never sent as text).
bool IsBinaryFile(Platform& platform, const std::string& path);

// Answers "/REQDIR" with the file catalogue, less its folder lines, cut into
// numbered messages by the text part size.
void DoSendDir(RunContext& run);
// Sends a text file (its full path) as plain text, cut into numbered
// messages by the text part size; the subject is the file's name. Sent,
// FileMissing when the file can't be opened, NotSent when a message could
// not be written completely (no later part is sent then).
[[nodiscard]] RequestResult DoSendText(RunContext& run, const std::string& path);
// Serves one "/REQFIL" request: parses it, looks the file up, sends a text
// file as text and any other file as 7PLUS parts, and answers each failure
// with its problem reply. Rewrites the request text as it is quoted later.
[[nodiscard]] RequestResult DoSendFile(RunContext& run, std::string& request);

// Serves the collected "/REQFIL" requests in order, with a line each in
// the host's request.log.
void ServeFileRequests(RunContext& run);
