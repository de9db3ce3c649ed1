// Tamsel's three settings: the first three lines of servers\bulls\Tamsel.ini.
#pragma once

#include <string>

#include "platform/platform.h"

struct TamselFlags {
  bool debug = false;
  bool keepBulletin = false;
  bool overwriteDecoded = true;
};

// The first three lines of Tamsel.ini: a flag is on when the number after
// its '=' is 1. A missing file keeps the defaults.
TamselFlags ReadTamselFlags(Platform& platform, const std::string& serverFolder);
