// Command-line front end of the 7PLUS engine: joins its arguments into one
// command line and hands it to Do_7plus. The exit code is the result code.
#include <cstdio>
#include <string>
#include <vector>

#include "do_7plus.h"
#include "release_version.h"

namespace {

// The text passed to AnswerHelpOrVersion together with the command's name.
const char kHelp[] = R"(Usage: 7plus [switches] <file or part> [folder/]
       7plus --help | --version

The 7PLUS 2.2 engine of the Ostrel and Tamsel mail servers as a command.
It writes its report into 7plus.out in the current folder with -Q (on
standard output without), and exits with the engine's result code (0: no
errors).

  7plus -y -Q -sb 10000 FILE.ZIP out/      encode into part files of 10000 bytes
                                           in the folder out/ (make it first: a
                                           missing folder is an error)
  7plus -y -Q -sb 10000 -r 3 FILE.ZIP out/ encode part 3 alone
  7plus -k -Q file                         decode file.7pl or file.p01 ...
                                           (-k keeps a damaged decode waiting
                                           and writes file.err)
  7plus -k -Q file.cor                     apply a correction file
  7plus -Q folder/file.err                 answer an error report with a
                                           correction file made from the
                                           original in the current folder

Names may use / or \; a file is looked for under its exact name first,
then in any letter case. Lines of written files end with LF here, with
CR LF in the Windows build (7plusdll.dll), as 7PLUS programs on each system
always wrote them.
)";

}  // namespace

int main(int argc, char** argv) {
  // When AnswerHelpOrVersion returns true, the process exits with 0 and the engine is never
  // called.
  if (AnswerHelpOrVersion(argc, argv, "7plus", kHelp)) return 0;
  std::string cmdline;
  // Arguments are joined with single blanks. An argument holding a blank is wrapped in double
  // quotes, because Do_7plus reads a quoted name as one word: the arguments -Q and "my file"
  // become -Q "my file".
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!cmdline.empty()) cmdline += ' ';
    if (a.find(' ') != std::string::npos) cmdline += '"' + a + '"';
    else cmdline += a;
  }
  // Do_7plus takes a non-const char*, so the line is copied into a writable, NUL-terminated
  // buffer. With no arguments, the buffer holds only the terminator.
  std::vector<char> buf(cmdline.begin(), cmdline.end());
  buf.push_back('\0');
  // The engine's result code becomes the exit code, for example 2 when the file is not found.
  return Do_7plus(buf.data());
}
