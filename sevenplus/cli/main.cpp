// Command-line front end of the 7PLUS engine: joins its arguments into one
// command line and hands it to Do_7plus. The exit code is the result code.
#include <string>
#include <vector>

#include "do_7plus.h"

int main(int argc, char** argv) {
  std::string cmdline;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!cmdline.empty()) cmdline += ' ';
    if (a.find(' ') != std::string::npos) cmdline += '"' + a + '"';
    else cmdline += a;
  }
  std::vector<char> buf(cmdline.begin(), cmdline.end());
  buf.push_back('\0');
  return Do_7plus(buf.data());
}
