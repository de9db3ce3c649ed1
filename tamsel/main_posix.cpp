// Tamsel on a POSIX station: `tamsel <bulletin path> <next id>`, and
// `tamsel /check` in the host's folder.
#include "common/posix_main.h"
#include "common/station_check/posix_check_main.h"
#include "tamsel/check/tamsel_check.h"
#include "tamsel/program_entry.h"

int main(int argc, char** argv) {
  if (argc >= 2 && IsCheckCommand(argv[1])) return CheckMain("tamsel", CheckTamselStation);
  return ServerMain({"tamsel", ShowTamselVersion,
                     [](Platform& platform, const std::string& commandLine) {
                       return RunTamselDriver(platform, commandLine);
                     }},
                    argc, argv);
}
