// What both program entries (the Windows window procedure and the POSIX
// main) share: the version box and one run of the driver.
#pragma once

#include <string>

#include "common/server_run.h"
#include "common/seven_plus_engine.h"
#include "platform/platform.h"

// The box an empty command line shows.
void ShowOstrelVersion(Platform& platform);

// Splits the command line into its words and runs the driver.
// The engine is the one linked into the program unless one is given.
RunProblem RunOstrelDriver(Platform& platform, const std::string& commandLine);
RunProblem RunOstrelDriver(Platform& platform, SevenPlusEngine& engine,
                           const std::string& commandLine);
