/*
 * Starts built server programs or plain commands as children, each in a process group of its own,
 * and collects how they ended along with what they wrote. Server runs go through Start, which maps
 * drive C, can pin the clock through LD_PRELOAD and can cap file size; their standard error lands
 * in a file in the run's folder named after the child's pid, which Collect reads and removes.
 * Commands get a temporary output file outside the folder, which FinishCommand reads and removes.
 * Time limits poll waitpid and end the whole group when the time is up.
 */
#include "tests/e2e/program_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The child names the file with its own getpid, which is the pid fork gave the parent, so Collect
// finds the same file from the pid and folder.
std::string ErrorFile(const std::string& folder, int pid) {
  return folder + "/.stderr-" + std::to_string(pid);
}

pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
            const std::string& driveC, const std::string& folder, const std::string& clock,
            long fileSizeLimit) {
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // a group of its own, so that a run out of time is ended whole
    // Exit code 126 marks a failure while setting up the child, kept apart from 127 for a program
    // that could not be started.
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (!freopen(ErrorFile(folder, getpid()).c_str(), "w", stderr)) _exit(126);
    setenv("KESTRUM_DRIVES", ("C=" + driveC).c_str(), 1);
    if (fileSizeLimit > 0) {
      // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
      // program.
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(fileSizeLimit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    std::vector<std::string> words;
    if (!clock.empty()) {
      // Only the clock is pinned: files keep their real times, which the
      // 7PLUS engine writes into correction files.
      setenv("LD_PRELOAD", PINNED_CLOCK_LIBRARY, 1);
      setenv("KESTRUM_PINNED_CLOCK", clock.c_str(), 1);
    }
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // execvp takes non-const char pointers; words outlives the call, so the pointers stay valid up
    // to exec.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pid > 0) setpgid(pid, pid);  // also here, so that a kill never misses the group
  return pid;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits for the child until the deadline; false when it is still running.
bool WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
  for (;;) {
    // With WNOHANG, waitpid returns 0 while the child runs; polling every 20 ms means a deadline
    // is overshot by about one sleep at most.
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The run's outcome once it has ended (or was ended), with what it wrote
// to standard error.
ProgramRun Collect(pid_t pid, const std::string& folder, int status, bool timedOut) {
  ProgramRun result;
  result.timedOut = timedOut;
  // A run ended by a signal, or by the runner, gets -1 rather than a status.
  result.exitCode = !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string errorFile = ErrorFile(folder, pid);
  std::ifstream in(errorFile);
  std::stringstream text;
  text << in.rdbuf();
  result.standardError = text.str();
  std::remove(errorFile.c_str());
  return result;
}

}  // namespace

int StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& driveC, const std::string& folder, const std::string& clock) {
  return Start(program, arguments, driveC, folder, clock, 0);
}

ProgramRun WaitForProgram(int pid, const std::string& folder) {
  int status = 0;
  // Blocks with no time limit; RunProgram comes here when it was given no time limit.
  waitpid(pid, &status, 0);
  return Collect(pid, folder, status, false);
}

CommandRun StartCommand(const std::vector<std::string>& words, const std::string& folder) {
  const char* base = std::getenv("TMPDIR");
  CommandRun run;
  // mkstemp fills in the XXXXXX in place, so outputFile then holds the real name for
  // FinishCommand.
  run.outputFile = std::string(base && *base ? base : "/tmp") + "/kestrum-output-XXXXXX";
  const int output = mkstemp(run.outputFile.data());
  if (output < 0 || words.empty()) return run;

  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // Standard input comes from /dev/null so the command never waits for input.
    const int nothing = open("/dev/null", O_RDONLY);
    if (chdir(folder.c_str()) != 0 || nothing < 0 || dup2(nothing, 0) < 0 || dup2(output, 1) < 0 ||
        dup2(output, 2) < 0)
      _exit(126);
    close(output);
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent's copy is closed; the child's copies on descriptors 1 and 2 keep receiving its
  // output.
  close(output);
  if (pid > 0) setpgid(pid, pid);  // also here, so that a kill never misses the group
  run.pid = pid;
  return run;
}

ProgramRun FinishCommand(const CommandRun& run, int timeoutSeconds) {
  ProgramRun result;
  if (run.pid > 0) {
    int status = 0;
    using Clock = std::chrono::steady_clock;
    if (!WaitUntil(run.pid, Clock::now() + std::chrono::seconds(timeoutSeconds), status)) {
      result.timedOut = true;
      // The negative pid signals the whole group: SIGTERM first, then SIGKILL if it has not ended
      // 5 seconds later.
      kill(-run.pid, SIGTERM);
      if (!WaitUntil(run.pid, Clock::now() + std::chrono::seconds(5), status)) {
        kill(-run.pid, SIGKILL);
        waitpid(run.pid, &status, 0);
      }
    }
    // A timed-out run reports -1 even when it exited cleanly after SIGTERM.
    result.exitCode = !result.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  if (!run.outputFile.empty()) {
    result.standardError = ReadAll(run.outputFile);
    std::remove(run.outputFile.c_str());
  }
  return result;
}

ProgramRun RunCommand(const std::vector<std::string>& words, const std::string& folder,
                      int timeoutSeconds) {
  return FinishCommand(StartCommand(words, folder), timeoutSeconds);
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& driveC, const std::string& folder,
                      const std::string& clock, long fileSizeLimit, int timeoutSeconds) {
  const pid_t pid = Start(program, arguments, driveC, folder, clock, fileSizeLimit);
  if (timeoutSeconds <= 0) return WaitForProgram(pid, folder);
  int status = 0;
  const bool ended =
      WaitUntil(pid, std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds), status);
  if (!ended) {
    // Unlike FinishCommand, no SIGTERM first: the group is killed at once.
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return Collect(pid, folder, status, !ended);
}
