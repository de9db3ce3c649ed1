// The POSIX entry both servers share: `<server> <path> <next id>`. The host
// hands its command line as one text; the arguments are joined again with
// single blanks so that the word rule is the same as on Windows. A drive
// the operator mapped wrongly and a run that could do nothing are told on
// standard error; the exit code is always 0, as the host expects.
// `--help` and `--version`, alone, answer on standard output (the host never
// starts a server with them: it hands a message path).
#pragma once

#include <functional>
#include <string>

#include "common/server_run.h"
#include "platform/platform.h"

struct ServerEntry {
  const char* name;                                   // the program's name, for its messages
  const char* help;                                   // what --help prints
  std::function<void(Platform&)> showVersion;         // an empty command line
  std::function<RunProblem(Platform&, const std::string&)> run;  // the driver on a command line
};

int ServerMain(const ServerEntry& server, int argc, char** argv);
