// Ostrel on a POSIX station: `ostrel <message path> <next id>`, and
// `ostrel /check` in the host's folder.
#include "common/entry/posix_main.h"
#include "ostrel/check/ostrel_check.h"
#include "ostrel/run/program_entry.h"

namespace {

// First part of the help: the usage, what a run does, and how host paths are mapped through the
// drive map variable.
const char kHelpBeforeOptions[] = R"(Usage: ostrel <message path> <next message id>
       ostrel /info | /check | --help | --version

Ostrel answers the personal mail of a packet-radio station. The host
terminal program starts it once for every personal message it has stored,
with the message's path and the next free message id (BID):

    ostrel 'C:\KESTRUM\mail\receive\N0CALL\22300b84.txt' KR0041

Ostrel answers "/ack" and "/qsl" lines, takes in files sent in 7PLUS
(decodes, files them into 7decode, notes them for the operator,
acknowledges complete files, asks for correction files and applies them,
answers error reports about files sent from here), and serves the files of
the catalogue servers\receive\dirc.txt ("/REQDIR", "/REQINFO",
"/REQFIL name"), binary files as 7PLUS parts under a daily part limit. It
leaves its answers as message files in the host's folders, its run report
in servers\receive\Ostrel.rep, and exits with 0.

Host paths (drive letter, backslashes) reach this machine's folders
through the drive map in the environment:

    export KESTRUM_DRIVES='C=/srv/station;D=/mnt/files'

An unmapped drive does not exist; names are found without regard to
letter case. The path must lead through the host's folder (a folder whose
name starts with "kestrum"): every other folder is found from it.

)";

// Second part of the help: the settings files, and how message boxes become standard error lines
// on this platform.
const char kHelpAfterOptions[] = R"(
Settings: servers\receive\Ostrel.ini (read by position; the sample
explains every line), the language file it names (english.txt or
german.txt), BBS.TXT (home BBSs), ack.txt (your text in receipts). The
archive checker arvet.exe in the host's folder lists received ZIP archives
(on Linux: copy the arvet program there under that name).

A message box becomes one line "<caption>: <text>" on standard error and
never waits. A run that can do nothing says why on standard error.
)";

}  // namespace

// All work goes through ServerMain. It gets the program name, both help texts, the folder
// servers\receive, "Ostrel.txt", and the three entry points for the version, a normal run and the
// station check, and its result is main's exit code.
int main(int argc, char** argv) {
  return ServerMain({"ostrel", kHelpBeforeOptions, kHelpAfterOptions, "servers\\receive", "Ostrel.txt",
                     ShowOstrelVersion, RunOstrelDriver, CheckOstrelStation},
                    argc, argv);
}
