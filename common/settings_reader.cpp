/*
 * Reads settings from a text file line by line. Each read takes the next line that is neither
 * empty nor begins with '#', so callers must read in the file's order; SeekSection first moves the
 * position to a "[name]" header.
 */
#include "common/settings_reader.h"

#include "common/text_util.h"

namespace {

// The text after the first '=' with the blanks after it skipped; empty when
// the line has no '='.
std::string ValueOf(const std::string& line) {
  std::size_t equals = line.find('=');
  if (equals == std::string::npos) return std::string();
  std::size_t start = line.find_first_not_of(' ', equals + 1);
  return start == std::string::npos ? std::string() : line.substr(start);
}

// Example: "Dir = C:\Mail\<tab>old" gives "C:\Mail\" cut at the tab, then "C:\Mail" with one
// trailing backslash dropped.
std::string CutValue(const std::string& line, const char* stops) {
  std::string text = ValueOf(line);
  text = text.substr(0, text.find_first_of(stops));
  if (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

void ReadCutSetting(TextFile& file, std::string& value, const char* stops) {
  std::string line;
  // With no line left, value keeps what it held.
  if (!NextSettingLine(file, line)) return;
  value = CutValue(line, stops);
}

}  // namespace

std::string SettingValue(const std::string& line) { return ValueOf(line); }

bool NextSettingLine(TextFile& file, std::string& line) {
  while (file.ReadLine(line)) {
    if (!line.empty() && line[0] != '#' && line[0] != '\n') return true;
  }
  return false;
}

int ReadIntSetting(TextFile& file) {
  std::string line;
  // 0 when the file has no setting lines left.
  if (!NextSettingLine(file, line)) return 0;
  return ParseLeadingInt(ValueOf(line));
}

void ReadTextSetting(TextFile& file, std::string& value) { ReadCutSetting(file, value, "\t\n"); }

bool ReadTextSettingInSection(TextFile& file, std::string& value) {
  const std::int64_t before = file.Tell();
  std::string line;
  if (!NextSettingLine(file, line) || line[0] == '[') {
    // Puts back a section header, or the end of the file, for the next read; value is untouched.
    file.Seek(before);
    return false;
  }
  value = CutValue(line, "\t\n");
  return true;
}

void ReadWordSetting(TextFile& file, std::string& value) { ReadCutSetting(file, value, " \t\n"); }

bool SeekSection(Platform& platform, TextFile& file, const std::string& name) {
  const std::string header = "[" + name + "]";
  file.Seek(0);
  std::string line;
  while (NextSettingLine(file, line)) {
    if (line[0] != '[') continue;
    StripLineEnd(line);
    if (EqualsIgnoringCase(line, header)) return true;
  }
  // Reached after reading to the end with no header matching, case ignored.
  platform.ShowMessageBox("Wrong Config File Version", "Bad INI file", BoxIcon::None);
  return false;
}
