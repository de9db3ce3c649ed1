// Splits a program's command line into words the way the host's servers
// always have: a blank ends a word and exactly one blank is passed over, so
// two blanks in a row make an empty word.
#pragma once

#include <string>
#include <vector>

// Up to maxWords words, each whole (a path is never cut: a cut path could
// name another file); further words are dropped. An empty line gives no
// words.
std::vector<std::string> SplitCommandWords(const std::string& line, std::size_t maxWords);

// The line the host would have passed, from a POSIX argument vector:
// the arguments joined with single blanks.
std::string JoinArguments(int argc, char** argv);
