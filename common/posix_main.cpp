/*
 * Answers --help and --version when either is the only argument; otherwise builds the POSIX
 * platform from the environment's drive map, reports each drive problem, and runs the server on
 * the joined command line, printing any run problem on standard error.
 */
#include "common/posix_main.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "release_version.h"
#include "platform/posix/posix_platform.h"

int ServerMain(const ServerEntry& server, int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(server.help, stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("%s %s\n", server.name, KESTRUM_RELEASE_VERSION);
    return 0;
  }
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
    // When the problem names a missing path, the platform's reason for its absence follows a
    // colon.
    if (!problem.missingPath.empty()) why += ": " + platform.WhyMissing(problem.missingPath);
    std::fprintf(stderr, "%s: %s\n", server.name, why.c_str());
  }
  return 0;
}
