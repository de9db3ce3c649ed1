// Tamsel on a POSIX station: `tamsel <bulletin path> <next id>`, and
// `tamsel /check` in the host's folder.
#include "common/entry/posix_main.h"
#include "tamsel/check/tamsel_check.h"
#include "tamsel/program_entry.h"

namespace {

// Printed before the option list that ServerMain adds; the example shows the host's Windows path
// form.
const char kHelpBeforeOptions[] = R"(Usage: tamsel <bulletin path> <next message id>
       tamsel /info | /check | --help | --version

Tamsel handles the bulletins of a packet-radio station that carry 7PLUS
parts or 7PLUS correction files. The host terminal program starts it once
for every bulletin it has stored, with the bulletin's path and the next
free message id (BID):

    tamsel 'C:\KESTRUM\mail\bulls\22300b85.txt' KR0042

A 7PLUS part is copied into 7extract and decoded once the file is whole:
the file goes into 7decode, the operator gets a note (with the members of
a ZIP archive) and 7pluslog.txt a line. When lines are missing the
bulletin's sender gets a request for a correction file, through the user's
outgoing folder mail\send\<user>. A correction file completes a waiting
decode. A handled bulletin is deleted unless it is to be kept; the run
report goes to servers\bulls\Tamsel.rep.

Host paths (drive letter, backslashes) reach this machine's folders
through the drive map in the environment:

    export KESTRUM_DRIVES='C=/srv/station;D=/mnt/files'

)";

// Printed after the option list.
const char kHelpAfterOptions[] = R"(
Settings: the first three lines of servers\bulls\Tamsel.ini, by position:
debug (a trace in Tamsel.log), keep bulletin, overwrite decoded (1 = on).
The host's packet.ini says whether bulletins carry six header lines
(HUMAN_MODE=TRUE under [TERMINAL]) or four.

)";

}  // namespace

// ServerMain gets the program name, both help texts, the server folder, a file name, and three
// entry points: the version box, the driver for a bulletin run, and the station check.
int main(int argc, char** argv) {
  return ServerMain({"tamsel", kHelpBeforeOptions, kHelpAfterOptions, "servers\\bulls", "Tamsel.txt",
                     ShowTamselVersion, RunTamselDriver, CheckTamselStation},
                    argc, argv);
}
