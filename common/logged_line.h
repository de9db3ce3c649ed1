// A line added to a log that others read (7pluslog.txt, request.log) as a
// step of the run's record: a run and its re-runs after a kill add it once.
#pragma once

#include <string>

#include "common/server_run.h"

// Appends `line` (a text line, written with the host's line ends) to the
// file at `path`, creating it when missing. False when it can't be added.
[[nodiscard]] bool AppendLineOnce(ServerRun& run, const std::string& path, const std::string& line);
