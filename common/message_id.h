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

// Advances run.bid and counts the id as used (shows the "Inc BID" label);
// the run report follows.
void IncBid(ServerRun& run);

// The run report, "<notes>\n<ids>\n", is brought up to date whole (when it
// changed): the host reads at every instant what the run has placed so far.
// Nothing happens while the run has no report path.
void UpdateRunReport(ServerRun& run);

// The run report at the end of a run (unless it is on the disk as it
// stands); when the file can't be created shows a "Bad File" box with the
// run's failure text, and no report is left to be read as this run's.
void WriteRunReport(ServerRun& run);

// Removes an earlier run's report, so that the host never reads it as this
// run's. The debug log's lines when it stays (with the system's reason);
// empty when it is gone.
[[nodiscard]] std::string RemoveEarlierReport(Platform& platform, const std::string& path);

// Reads a run report; false when there is none that reads as one.
[[nodiscard]] bool ReadRunReport(Platform& platform, const std::string& path, int& notes, int& ids);
