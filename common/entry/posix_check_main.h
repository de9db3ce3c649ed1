// `<server> /check` on a POSIX station: the check runs in the current folder
// (the host's own) with the drive map a run has; the report goes to standard
// output as well as into check.txt. The exit code is 1 when the check found
// problems, so that scripts can act on it.
#pragma once

#include "common/station_check/check_outcome.h"

int CheckMain(const char* program, const StationCheck& check);
