// `<server>.exe /check` on the host's own system: the check runs in the
// current folder (the host's own), and its report, written into check.txt,
// is shown in the grown status window until the operator closes it.
#pragma once

#include <windows.h>

#include "common/station_check/check_outcome.h"

int CheckMain(HINSTANCE instance, Platform& platform, const char* program, const StationCheck& check);
