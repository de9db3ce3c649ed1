/*
 * Reads a settings file through the host's text reader into pieces, each with its line number,
 * whether it continues a longer line and whether the settings reader counts it as a setting, then
 * answers searches over that list. ReadSettingsLines must build the SettingsLines before any
 * search runs. The searches return piece indices, or -1, that callers pass back to IsHeader,
 * SectionSettings and NextSettings, and through pieces to WhereIs. HoldsNumber and
 * FirstNonAsciiByte each look at a single text.
 */
#include "common/station_check/settings_lines.h"

#include "common/text_util.h"
#include "platform/text_file.h"

namespace {

// The longest excerpt WhereIs quotes: a trimmed text of 60 characters shows its first 40 followed
// by "...".
constexpr std::size_t kShownCharacters = 40;

// An empty or all-blank text gives an empty string, since start is npos there.
std::string Trimmed(std::string text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return std::string();
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

}  // namespace

SettingsLines ReadSettingsLines(Platform& platform, const std::string& path) {
  SettingsLines lines;
  TextFile file;
  // A file that can't be opened leaves opened false and no pieces, so a caller can tell it from an
  // empty file.
  if (!file.Open(platform, path, FileMode::Read)) return lines;
  lines.opened = true;
  int line = 1;
  bool continuing = false;
  std::string text;
  while (file.ReadLine(text)) {
    SettingsPiece piece;
    piece.line = line;
    piece.continued = continuing;
    // The settings reader's rule: a comment starts with '#', an empty line
    // with its line end; everything else is a setting line.
    piece.isSetting = !text.empty() && text[0] != '#' && text[0] != '\n';
    // A piece without a line end was cut short by the reader, so the next piece continues the same
    // line and keeps its number: a 150-character line comes as two pieces with the same line
    // number, the second marked continued.
    continuing = !EndsWithLineEnd(text);
    if (!continuing) ++line;
    piece.text = std::move(text);
    lines.pieces.push_back(std::move(piece));
  }
  return lines;
}

bool SettingsLines::IsHeader(int piece) const {
  const SettingsPiece& p = pieces[static_cast<std::size_t>(piece)];
  // isSetting already implies a non-empty text, so text[0] exists.
  return p.isSetting && p.text[0] == '[';
}

int SettingsLines::FindSection(const std::string& name) const {
  const std::string header = "[" + name + "]";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!IsHeader(static_cast<int>(i))) continue;
    std::string text = pieces[i].text;
    // Only the line end is stripped, not blanks, so " [Mail]" is not found here; FindNearSection
    // reports that case.
    StripLineEnd(text);
    if (EqualsIgnoringCase(text, header)) return static_cast<int>(i);
  }
  return -1;
}

int SettingsLines::FindNearSection(const std::string& name) const {
  const std::string header = "[" + name + "]";
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (EqualsIgnoringCase(Trimmed(pieces[i].text), header)) return static_cast<int>(i);
  return -1;
}

std::vector<int> SettingsLines::SectionSettings(int from) const {
  std::vector<int> found;
  // Stops at the next header; with from = -1 it starts at piece 0 and gives the settings before
  // any header.
  for (int i = from + 1; i < static_cast<int>(pieces.size()) && !IsHeader(i); ++i)
    if (pieces[static_cast<std::size_t>(i)].isSetting) found.push_back(i);
  return found;
}

std::vector<int> SettingsLines::NextSettings(int from, std::size_t count) const {
  std::vector<int> found;
  // Headers are not a stop here, and since a header's isSetting is true, a header piece is counted
  // among the `count` pieces.
  for (int i = from + 1; i < static_cast<int>(pieces.size()) && found.size() < count; ++i)
    if (pieces[static_cast<std::size_t>(i)].isSetting) found.push_back(i);
  return found;
}

bool HoldsNumber(const std::string& value) {
  std::size_t at = value.find_first_not_of(" \t");
  // One sign is skipped after leading blanks: " -7" and "+3" hold numbers, while "- 7" and an
  // empty value do not.
  if (at != std::string::npos && (value[at] == '-' || value[at] == '+')) ++at;
  return at < value.size() && value[at] >= '0' && value[at] <= '9';
}

std::string WhereIs(const SettingsPiece& piece) {
  std::string shown = Trimmed(piece.text);
  if (shown.size() > kShownCharacters) shown = shown.substr(0, kShownCharacters) + "...";
  std::string where = Format("line %d", piece.line);
  if (piece.continued) where += ", from its 100th character on,";
  return where + " (\"" + shown + "\")";
}

int FirstNonAsciiByte(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Carriage return counts as a control character, so a line ending "\r\n" gives the position of
    // its '\r'.
    if (c >= 128 || (c < 32 && c != '\t' && c != '\n')) return static_cast<int>(i);
  }
  return -1;
}
