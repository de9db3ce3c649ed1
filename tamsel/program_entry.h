// What both of Tamsel's program entries (the Windows timer and the POSIX
// main) share: the version box and one run of the driver.
#pragma once

#include <functional>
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

// tamsel.exe does its work on the first tick of a timer. A timer the system
// refused never ticks, and the program would wait for ever: the work is
// then done at once. `startTimer` asks for the timer, `tick` is the first
// tick's work (the driver, then the quit message). True when the work is
// left to the tick.
bool StartTickOrWorkNow(const std::function<bool()>& startTimer, const std::function<void()>& tick);
