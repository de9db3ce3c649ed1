#include "e2e/program_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& driveC, const std::string& folder,
                      const std::string& clock) {
  ProgramRun result;
  const std::string errorFile = folder + "/.stderr";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (!freopen(errorFile.c_str(), "w", stderr)) _exit(126);
    setenv("KESTRUM_DRIVES", ("C=" + driveC).c_str(), 1);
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
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errorFile);
  std::stringstream text;
  text << in.rdbuf();
  result.standardError = text.str();
  std::remove(errorFile.c_str());
  return result;
}
