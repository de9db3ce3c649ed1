// The message id (BID) that every outgoing message carries, and the run
// report that tells the host how many notes and ids a run used.
#pragma once

#include <string>

#include "common/server_run.h"

// The id after `bid`: "KR" and four digits over the first six characters,
// whatever follows kept. After 9999 comes 0001, so the
// four written digits always hold the next id; a number of five or more
// significant digits starts again at KR0001 without its old digits.
std::string NextBid(const std::string& bid);

// Advances run.bid and counts the id as used (shows the "Inc BID" label).
void IncBid(ServerRun& run);

// Writes "<notes>\n<ids>\n" to `reportPath`; when the file can't be created
// shows a "Bad File" box with `failureText`.
void WriteRunReport(ServerRun& run, const std::string& reportPath, const std::string& failureText);
