/*
 * Judges file names: whether a name may serve as a plain file name, whether it is a reserved
 * device name, and which kind of 7PLUS file its extension marks. Each kind test goes through
 * SingleExtension, which first requires IsPlainFileName to pass, so a name with two dots or a
 * refused character is never any kind. Letter case is ignored by uppercasing only the name's
 * letters and comparing them with uppercase constants.
 */
#include "file_name_rule.h"

#include <cstring>
#include <string>

namespace kestrum {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the first argument is folded, so the second must already be uppercase: "con" matches "CON",
// but "CON" never matches "con".
bool EqualsUpper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (Upper(text[i]) != upper[i]) return false;
  return true;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The extension of a plain name with exactly one dot; false otherwise.
bool SingleExtension(std::string_view name, std::string_view& extension) {
  if (!IsPlainFileName(name)) return false;
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || name.find('.', dot + 1) != std::string_view::npos) return false;
  extension = name.substr(dot + 1);
  return true;
}

// "X" + two hexadecimal digits, letter case not significant.
bool IsNumbered(std::string_view extension, char letter) {
  // For letter 'P', "p0A" passes because the letter is uppercased and both hex digits may be
  // either case, while "p0g" fails.
  return extension.size() == 3 && Upper(extension[0]) == letter && IsHexDigit(extension[1]) &&
         IsHexDigit(extension[2]);
}

}  // namespace

bool IsDeviceName(std::string_view name) {
  // Only the part before the first dot counts, with trailing blanks and dots dropped: "nul .txt"
  // gives the stem "nul" and is a device, like "com1.log".
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.remove_suffix(1);
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices)
    if (EqualsUpper(stem, device)) return true;
  // A COM or LPT stem is a device only with exactly one digit after it, so "COM10" has a five-byte
  // stem and is not.
  return stem.size() == 4 && (EqualsUpper(stem.substr(0, 3), "COM") || EqualsUpper(stem.substr(0, 3), "LPT")) &&
         stem[3] >= '0' && stem[3] <= '9';
}

bool IsPlainFileName(std::string_view name, NameUse use) {
  if (name.empty() || name.size() > 255) return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c)) return false;
    // Only names of the Received use also refuse blanks and commas.
    if ((c == ' ' || c == ',') && use == NameUse::Received) return false;
  }
  if (name.find(kSuccessNameEnd) != std::string_view::npos) return false;
  if (name.front() == '-' || name.front() == ' ' || name.back() == ' ' || name.back() == '.')
    return false;
  if (name.front() == '.') return false;  // no base name (".7pl", "...")
  if (name.size() >= 2 && name[0] == '~' && name[1] == '$') return false;  // a work name
  if (IsDeviceName(name)) return false;
  if (EqualsUpper(name, "7PLUS.OUT")) return false;
  return true;
}

bool IsSevenPlusPartName(std::string_view name) {
  std::string_view extension;
  return SingleExtension(name, extension) && (EqualsUpper(extension, "7PL") || IsNumbered(extension, 'P'));
}

bool IsCorrectionFileName(std::string_view name) {
  std::string_view extension;
  return SingleExtension(name, extension) && (EqualsUpper(extension, "COR") || IsNumbered(extension, 'C'));
}

bool IsErrorReportName(std::string_view name) {
  std::string_view extension;
  return SingleExtension(name, extension) && EqualsUpper(extension, "ERR");
}

// Waiting-decode files are the part files (.7pl, .pNN) plus those ending in .7mf or .7ix.
bool IsWaitingDecodeFileName(std::string_view name) {
  std::string_view extension;
  return IsSevenPlusPartName(name) ||
         (SingleExtension(name, extension) && (EqualsUpper(extension, "7MF") || EqualsUpper(extension, "7IX")));
}

}  // namespace kestrum
