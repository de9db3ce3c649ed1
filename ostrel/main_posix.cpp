// Ostrel on a POSIX station: `ostrel <message path> <next id>`, and
// `ostrel /check` in the host's folder.
#include "common/posix_main.h"
#include "common/station_check/posix_check_main.h"
#include "ostrel/check/ostrel_check.h"
#include "ostrel/run/program_entry.h"

int main(int argc, char** argv) {
  if (argc >= 2 && IsCheckCommand(argv[1])) return CheckMain("ostrel", CheckOstrelStation);
  return ServerMain({"ostrel", ShowOstrelVersion,
                     [](Platform& platform, const std::string& commandLine) {
                       return RunOstrelDriver(platform, commandLine);
                     }},
                    argc, argv);
}
