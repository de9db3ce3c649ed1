// Line-level coding of 7PLUS files: the 216-character alphabet, the
// register CRC shared by every checksum, code lines, marked lines (header,
// long-name and stop lines), single-character repair and the text CRC of
// error reports and correction files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../check_values.h"

namespace sevenplus {

constexpr int kDataBytes = 62;   // original bytes carried by one code line
constexpr int kLineChars = 69;   // characters of a code or marked line
constexpr int kMaxLinesPerPart = 512;
constexpr int kMaxParts = 255;
constexpr std::int64_t kMaxFileSize = std::int64_t{kMaxParts} * kMaxLinesPerPart * kDataBytes;
constexpr unsigned char kNoDigit = 255;

// Digit value 0..215 to its byte, and back (kNoDigit for bytes outside).
unsigned char DigitChar(int digit);
unsigned char CharDigit(unsigned char c);

std::uint16_t CrcStep(std::uint16_t reg, unsigned char b);
std::uint16_t CrcRun(std::uint16_t reg, const void* data, std::size_t n);

// Packs 62 bytes into a 69-character code line carrying `lineNo`.
void EncodeCodeLine(const unsigned char* data, unsigned lineNo, char* out);

// A code line is sound when its first 67 characters are code characters
// and the CRC-14 over the data characters matches the stored one.
// On success lineNo receives the embedded line number.
[[nodiscard]] bool CheckCodeLine(std::string_view line, unsigned* lineNo);
// Unpacks the 64 data characters of a sound line into 62 bytes.
void DecodeCodeLine(std::string_view line, unsigned char* out);

// FinishMarkedLine (check_values.h) ends a marked line.
// True when the line holds the marker pair and a matching mini-CRC.
[[nodiscard]] bool MiniCrcValid(std::string_view line);
[[nodiscard]] bool HasMarker(std::string_view line);

// Tries to mend one wrong, lost or extra character. `line` is the text as
// read without its terminator. For header and stop lines (markedLine) a
// blank takes the place of the last digit value. On success `line` is
// replaced by the mended 69-character text.
[[nodiscard]] bool RepairLine(std::string& line, bool markedLine);

// A received code line found sound: as it came, or once mended.
struct SoundLine {
  std::string_view text;  // the line as received, or the mended text
  unsigned number = 0;    // the line number it carries
  bool repaired = false;
};
// Checks a received code line (without its terminator); one that is not
// sound is mended with RepairLine and checked again. A mended text is kept
// in `mended`, which must outlive `sound`. False if the line is neither
// sound nor mendable.
[[nodiscard]] bool CheckOrRepairCodeLine(std::string_view received, std::string& mended, SoundLine& sound);

// Text CRC: feeds one chunk as the reader hands it over (at most 80
// bytes, a line end stored as '\n'): all bytes but the last, then a '\n'.
std::uint16_t TextCrcChunk(std::uint16_t reg, std::string_view chunk);
// TextCrcLine (check_values.h) feeds one written line.

}  // namespace sevenplus
