// Runs a built server program on a station tree, with the clock pinned
// (support/pinned_clock.c) and drive C mapped onto the tree.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  int exitCode = -1;
  std::string standardError;
  bool timedOut = false;  // ended by the runner when its time was up
};

// Runs `program` with the arguments (each passed as one word) in `folder`,
// with KESTRUM_DRIVES="C=<driveC>" and the clock at `clock`
// ("1998-03-05 14:07:00"; empty: the real clock). With a file-size limit
// (bytes) every write past it fails, as on a full disk (SIGXFSZ ignored).
// With a time limit (seconds) a run that has not ended by then is ended,
// with every process of its group, and comes back timedOut.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& driveC, const std::string& folder,
                      const std::string& clock, long fileSizeLimit = 0, int timeoutSeconds = 0);

// Starts such a run without waiting for it; WaitForProgram collects it.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& driveC, const std::string& folder, const std::string& clock);
ProgramRun WaitForProgram(int pid, const std::string& folder);

// Runs the command words as they stand (the first found through PATH) in
// `folder`, without touching the environment or the clock, in a process
// group of its own; standardError holds everything it wrote to standard
// output and standard error (kept outside `folder`). A run that has not
// ended after `timeoutSeconds` is ended with everything in its group and
// comes back timedOut. An exitCode of 127 means the first word could not
// be started.
ProgramRun RunCommand(const std::vector<std::string>& words, const std::string& folder,
                      int timeoutSeconds);

// The same in two halves, for a test that acts while the command runs
// (answers a message box, say): StartCommand returns at once.
struct CommandRun {
  int pid = -1;
  std::string outputFile;  // standard output and error, read by FinishCommand
};
CommandRun StartCommand(const std::vector<std::string>& words, const std::string& folder);
ProgramRun FinishCommand(const CommandRun& run, int timeoutSeconds);
