// The check values of 7PLUS text, for programs that write 7PLUS input of
// their own, such as tests that build damaged or hostile parts and reports:
// the checks that end a marked line (header, long-name and stop lines), and
// the text CRC that covers error reports and correction files. The engine
// computes them with these same functions.
#pragma once

#include <cstdint>
#include <string_view>

namespace sevenplus {

// Marked lines end in 0xB0 0xB1 0xB2, a flag, the mini-CRC and CRC-15.
// `line` must hold 69 characters; positions 0..61 are filled in already.
void FinishMarkedLine(char* line, unsigned char flag);

// The text CRC after one more written line (without its line end), fed as a
// reader of the file sees it; start from 0 at the first covered line.
std::uint16_t TextCrcLine(std::uint16_t reg, std::string_view line);

}  // namespace sevenplus
