#include "e2e/program_runner.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

std::string ErrorFile(const std::string& folder, int pid) {
  return folder + "/.stderr-" + std::to_string(pid);
}

pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
            const std::string& driveC, const std::string& folder, const std::string& clock,
            long fileSizeLimit) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (!freopen(ErrorFile(folder, getpid()).c_str(), "w", stderr)) _exit(126);
    setenv("KESTRUM_DRIVES", ("C=" + driveC).c_str(), 1);
    if (fileSizeLimit > 0) {
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(fileSizeLimit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    std::vector<std::string> words;
    if (!clock.empty()) {
      words = {"faketime", "-f", "@" + clock};
    }
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

int StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& driveC, const std::string& folder, const std::string& clock) {
  return Start(program, arguments, driveC, folder, clock, 0);
}

ProgramRun WaitForProgram(int pid, const std::string& folder) {
  ProgramRun result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string errorFile = ErrorFile(folder, pid);
  std::ifstream in(errorFile);
  std::stringstream text;
  text << in.rdbuf();
  result.standardError = text.str();
  std::remove(errorFile.c_str());
  return result;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& driveC, const std::string& folder,
                      const std::string& clock, long fileSizeLimit) {
  return WaitForProgram(Start(program, arguments, driveC, folder, clock, fileSizeLimit), folder);
}
