// `ostrel /check`: Ostrel's station check. Started in the host's own folder,
// it reads the station as a run does (same readers, same host paths) and
// writes nothing but its report, servers\receive\check.txt: the set-up
// (each problem with what it does to the service and how to mend it) and
// what the station is in the middle of now.
#pragma once

#include <string>

#include "common/station_check/check_outcome.h"
#include "platform/platform.h"

// `program`: the engine's library and the archive checker, as the program
// that runs the check has them.
CheckOutcome CheckOstrelStation(Platform& platform, const CheckedProgram& program);
