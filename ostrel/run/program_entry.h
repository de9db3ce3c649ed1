// What both program entries (the Windows window procedure and the POSIX
// main) share: the version box and one run of the driver.
#pragma once

#include <string>

#include "platform/platform.h"

// The box an empty command line shows.
void ShowOstrelVersion(Platform& platform);

// Splits the command line into its words and runs the driver. Returns why
// the run could do nothing at all, or an empty text.
std::string RunOstrelDriver(Platform& platform, const std::string& commandLine);
