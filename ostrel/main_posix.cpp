// Ostrel on a POSIX station: `ostrel <message path> <next id>`.
#include "common/posix_main.h"
#include "ostrel/run/program_entry.h"

int main(int argc, char** argv) {
  return ServerMain({"ostrel", ShowOstrelVersion,
                     [](Platform& platform, const std::string& commandLine) {
                       return RunOstrelDriver(platform, commandLine);
                     }},
                    argc, argv);
}
