/*
 * Splits a line at single blanks and joins POSIX arguments back with single blanks.
 */
#include "common/command_line.h"

std::vector<std::string> SplitCommandWords(const std::string& line, std::size_t maxWords) {
  std::vector<std::string> words;
  if (line.empty()) return words;
  std::string word;
  for (std::size_t i = 0;; ++i) {
    if (i == line.size() || line[i] == ' ') {
      // Words past maxWords are still scanned but dropped. "a  b" gives "a", "" and "b".
      if (words.size() < maxWords) words.push_back(word);
      word.clear();
      if (i == line.size()) break;
    } else {
      word += line[i];
    }
  }
  return words;
}

std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}
