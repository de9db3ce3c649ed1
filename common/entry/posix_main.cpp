/*
 * Dispatches a POSIX server start: "/check" goes straight to CheckMain, then --help and --version
 * are answered, then the drive map is read from the environment and its problems printed. An empty
 * command line shows the version; otherwise the message path's drive is checked against the map
 * before the server's run is called, and the run's problem, if any, is printed.
 */
#include "common/entry/posix_main.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/entry/posix_check_main.h"
#include "platform/ascii.h"
#include "platform/posix/posix_platform.h"
#include "release_version.h"

namespace {

// The options every server takes, in --help.
std::string OptionsHelp(const ServerEntry& server) {
  // The path shown in the help is joined with a backslash, in the host's form, as serverFolder
  // itself is.
  const std::string folder = server.serverFolder;
  return "  (no arguments)  the version, as the version box says it, on standard error\n"
         "  /info           writes " + folder + "\\" + server.infoName + " below the current folder\n"
         "  /check          run in the host's folder: checks the station's set-up and\n"
         "                  what is being received, writes " + folder + "\\check.txt\n"
         "                  and prints it; exit code 1 when it found problems\n"
         "  --help          this text\n"
         "  --version       the release's version\n";
}

}  // namespace

int ServerMain(const ServerEntry& server, int argc, char** argv) {
  // This test comes before help and the drive map because CheckMain builds its own platform and
  // drive map.
  if (argc >= 2 && IsCheckCommand(argv[1])) return CheckMain(server.name, server.check);
  const std::string help = server.helpBefore + OptionsHelp(server) + server.helpAfter +
                           "The operator's guide (operators-guide.txt) tells the whole story.\n";
  if (AnswerHelpOrVersion(argc, argv, server.name, help.c_str())) return 0;
  std::vector<std::string> driveProblems;
  const HostPaths::DriveMap drives = HostPaths::DriveMapFromEnvironment(&driveProblems);
  PosixPlatform platform(drives);
  for (const std::string& problem : driveProblems)
    std::fprintf(stderr, "%s: KESTRUM_DRIVES: %s\n", server.name, problem.c_str());
  // A start with no arguments joins to an empty line and shows the version instead of a run.
  const std::string commandLine = JoinArguments(argc, argv);
  if (commandLine.empty()) {
    server.showVersion(platform);
    return 0;
  }
  // A message on a drive the map does not name can't be reached, nor
  // anything of its station: that is said alone, before a run would miss
  // the station's settings and show a box about them.
  const std::string path = argv[1];
  // Only a path with a colon second has a drive: "x:\mail\1.txt" gives 'X', while "/tmp/m" gives
  // '\0' and "1:" gives '1', and both of those pass on to the run.
  const char drive = path.size() >= 2 && path[1] == ':' ? UpperAscii(path[0]) : '\0';
  if (drive >= 'A' && drive <= 'Z' && drives.count(drive) == 0) {
    std::fprintf(stderr, "%s: can't reach %s: %s\n", server.name, path.c_str(), platform.WhyMissing(path).c_str());
    return 0;
  }
  // A missing path lengthens the text with the system's reason why it can't be reached; an empty
  // text prints nothing.
  const RunProblem problem = server.run(platform, commandLine);
  if (!problem.text.empty()) {
    std::string why = problem.text;
    if (!problem.missingPath.empty()) why += ": " + platform.WhyMissing(problem.missingPath);
    std::fprintf(stderr, "%s: %s\n", server.name, why.c_str());
  }
  return 0;
}
