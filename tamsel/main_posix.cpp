// Tamsel on a POSIX station: `tamsel <bulletin path> <next id>`.
#include "common/posix_main.h"
#include "tamsel/program_entry.h"

int main(int argc, char** argv) {
  return ServerMain({"tamsel", ShowTamselVersion,
                     [](Platform& platform, const std::string& commandLine) {
                       return RunTamselDriver(platform, commandLine);
                     }},
                    argc, argv);
}
