// Ostrel on a POSIX station: `ostrel <message path> <next id>`.
// The host hands its command line as one text; the arguments are joined
// again with single blanks so that the word rule is the same as on Windows.
#include <cstdio>

#include "common/command_line.h"
#include "ostrel/run/program_entry.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  PosixPlatform platform;
  const std::string commandLine = JoinArguments(argc, argv);
  if (commandLine.empty()) {
    ShowOstrelVersion(platform);
    return 0;
  }
  const std::string problem = RunOstrelDriver(platform, commandLine);
  if (!problem.empty()) std::fprintf(stderr, "ostrel: %s\n", problem.c_str());
  return 0;
}
