/*
 * Quotes arguments and joins them into a command line that the started program's C runtime splits
 * back into the same arguments.
 */
#include "platform/win32/command_quoting.h"

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
    return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only right before a quote.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // Trailing backslashes are doubled so the closing quote is not escaped.
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string BuildCommandLine(const std::string& program,
                             const std::vector<std::string>& arguments) {
  // The program name is quoted without escapes, and only when it contains a blank or tab.
  std::string line = program.find_first_of(" \t") == std::string::npos || program.empty()
                         ? program
                         : "\"" + program + "\"";
  for (const std::string& argument : arguments) {
    line.push_back(' ');
    line += QuoteArgument(argument);
  }
  return line;
}
