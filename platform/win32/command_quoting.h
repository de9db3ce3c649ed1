// Building a Windows command line from a program and its arguments so that
// the C runtime of the started program splits it back into exactly those
// arguments.
#pragma once

#include <string>
#include <vector>

// One argument as the C runtime reads it back: unchanged when it holds no
// blank, tab, line end or double quote and is not empty; otherwise in
// double quotes, each quote escaped with a backslash and the backslashes
// before a quote (or before the closing quote) doubled.
std::string QuoteArgument(const std::string& argument);

// The program name first (in quotes when it holds a blank or tab: the
// runtime reads the program name without escapes), then each argument.
std::string BuildCommandLine(const std::string& program,
                             const std::vector<std::string>& arguments);
