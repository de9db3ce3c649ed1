// Ostrel on a POSIX station: `ostrel <message path> <next id>`.
// The host hands its command line as one text; the arguments are joined
// again with single blanks so that the word rule is the same as on Windows.
#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "ostrel/run/program_entry.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  // A drive the operator mapped wrongly is named now, not lost silently.
  std::vector<std::string> driveProblems;
  PosixPlatform platform(HostPaths::DriveMapFromEnvironment(&driveProblems));
  for (const std::string& problem : driveProblems)
    std::fprintf(stderr, "ostrel: KESTRUM_DRIVES: %s\n", problem.c_str());
  const std::string commandLine = JoinArguments(argc, argv);
  if (commandLine.empty()) {
    ShowOstrelVersion(platform);
    return 0;
  }
  const RunProblem problem = RunOstrelDriver(platform, commandLine);
  if (!problem.text.empty()) {
    std::string why = problem.text;
    if (!problem.missingPath.empty()) why += ": " + platform.WhyMissing(problem.missingPath);
    std::fprintf(stderr, "ostrel: %s\n", why.c_str());
  }
  return 0;
}
