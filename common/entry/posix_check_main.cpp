#include "common/entry/posix_check_main.h"

#include <cstdio>
#include <vector>

#include "platform/posix/posix_platform.h"

int CheckMain(const char* program, const StationCheck& check) {
  std::vector<std::string> driveProblems;
  PosixPlatform platform(HostPaths::DriveMapFromEnvironment(&driveProblems));
  for (const std::string& problem : driveProblems)
    std::fprintf(stderr, "%s: KESTRUM_DRIVES: %s\n", program, problem.c_str());
  // The engine is linked into the POSIX programs: no library to look for;
  // the archive checker's stand-in comes with them.
  CheckedProgram checked;
  checked.checkerComesWithPrograms = true;
  const CheckOutcome outcome = check(platform, checked);
  std::fputs(outcome.text.c_str(), stdout);
  std::fflush(stdout);
  if (!outcome.written)
    std::fprintf(stderr, "%s: couldn't write the report %s (the report above says why)\n", program,
                 outcome.reportPath.c_str());
  return outcome.problems > 0 ? 1 : 0;
}
