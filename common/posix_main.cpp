#include "common/posix_main.h"

#include <cstdio>
#include <vector>

#include "common/command_line.h"
#include "platform/posix/posix_platform.h"

int ServerMain(const ServerEntry& server, int argc, char** argv) {
  std::vector<std::string> driveProblems;
  PosixPlatform platform(HostPaths::DriveMapFromEnvironment(&driveProblems));
  for (const std::string& problem : driveProblems)
    std::fprintf(stderr, "%s: KESTRUM_DRIVES: %s\n", server.name, problem.c_str());
  const std::string commandLine = JoinArguments(argc, argv);
  if (commandLine.empty()) {
    server.showVersion(platform);
    return 0;
  }
  const RunProblem problem = server.run(platform, commandLine);
  if (!problem.text.empty()) {
    std::string why = problem.text;
    if (!problem.missingPath.empty()) why += ": " + platform.WhyMissing(problem.missingPath);
    std::fprintf(stderr, "%s: %s\n", server.name, why.c_str());
  }
  return 0;
}
