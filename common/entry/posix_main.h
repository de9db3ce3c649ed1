// The POSIX entry both servers share: `<server> <path> <next id>`. The host
// hands its command line as one text; the arguments are joined again with
// single blanks so that the word rule is the same as on Windows. A drive
// the operator mapped wrongly and a run that could do nothing are told on
// standard error; the exit code is always 0, as the host expects.
// `--help` and `--version`, alone, answer on standard output (the host never
// starts a server with them: it hands a message path); `/check` runs the
// station check (CheckMain).
#pragma once

#include <string>

#include "common/server_run.h"
#include "common/station_check/check_outcome.h"
#include "platform/platform.h"

struct ServerEntry {
  const char* name;                                       // the program's name, for its messages
  const char* helpBefore;     // what --help prints before the options
  const char* helpAfter;      // and after them, before the line about the guide
  const char* serverFolder;   // below the host root: "servers\\receive"
  const char* infoName;       // what /info writes there: "Ostrel.txt"
  void (*showVersion)(Platform&);                         // an empty command line
  RunProblem (*run)(Platform&, const std::string&);       // the driver on a command line
  StationCheck check;                                     // `/check`
};

int ServerMain(const ServerEntry& server, int argc, char** argv);
