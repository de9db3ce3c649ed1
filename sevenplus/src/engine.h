// Internal interface of the engine, shared by Do_7plus, the tests and the
// fuzz targets.
#pragma once

#include <string>
#include <vector>

namespace sevenplus {

// Cuts a command line into words: blanks separate, a word that starts
// with a double quote runs to the closing quote. Empty words are dropped.
std::vector<std::string> SplitCommandLine(const std::string& cmdline);

// Runs one command given as words; the result code of Do_7plus.
[[nodiscard]] int Run(const std::vector<std::string>& words);

}  // namespace sevenplus
