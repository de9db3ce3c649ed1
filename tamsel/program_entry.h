// What both of Tamsel's program entries (the Windows timer and the POSIX
// main) share: the version box and one run of the driver.
#pragma once

#include <string>

#include "common/server_run.h"
#include "common/seven_plus_engine.h"
#include "platform/platform.h"

// The box an empty command line shows.
void ShowTamselVersion(Platform& platform);

// Splits the command line into its words and runs DoBulletin. The engine
// is the one linked into the program unless one is given.
RunProblem RunTamselDriver(Platform& platform, const std::string& commandLine);
RunProblem RunTamselDriver(Platform& platform, SevenPlusEngine& engine, const std::string& commandLine);
