// An operator's settings file (a server's .ini, its language file) as the
// settings reader meets it, kept with line numbers so that a check can say
// "line 12": the pieces the host's text reader gives (a line longer than 99
// characters comes as several), and which of them the reader takes for
// setting lines. The settings reader finds values by position, so a check
// walks these pieces in the reader's order.
#pragma once

#include <string>
#include <vector>

#include "common/station_check/check_report.h"
#include "platform/platform.h"

struct SettingsPiece {
  int line = 0;            // its line in the file, from 1
  std::string text;        // as read, "\n" included when it ends the line
  bool continued = false;  // the rest of a line too long for one read
  bool isSetting = false;  // neither a comment nor empty, for the reader
};

struct SettingsLines {
  bool opened = false;
  std::vector<SettingsPiece> pieces;

  // The piece of the header line "[name]" that the reader's section search
  // finds (letter case not significant), or -1.
  int FindSection(const std::string& name) const;
  // A line that an operator would take for the header "[name]" but the
  // reader does not (blanks around it), or -1.
  int FindNearSection(const std::string& name) const;
  // The setting pieces after piece `from` (-1: from the start) that belong
  // to its section: up to the next header line.
  std::vector<int> SectionSettings(int from) const;
  // The next `count` setting pieces after `from` (-1: from the start), past
  // section headers too, as the reader takes them; fewer at the end.
  std::vector<int> NextSettings(int from, std::size_t count) const;
  bool IsHeader(int piece) const;
};

SettingsLines ReadSettingsLines(Platform& platform, const std::string& path);

// Whether the settings reader finds a number in a value (blanks, a sign,
// a digit); without one it reads 0.
bool HoldsNumber(const std::string& value);

// "line 12 (daily part limit = 25)": where a piece is, for the operator.
std::string WhereIs(const SettingsPiece& piece);
// The first character outside plain ASCII (a byte from 128 on, or a control
// character other than tab), or -1.
int FirstNonAsciiByte(const std::string& text);

// A value a settings file gives by position: its name for the operator and
// what runs do when it reads as 0 (off).
struct PositionalValue {
  const char* name;
  const char* whenZero;
};

// What the check of one settings file keeps: its pieces, its path (which
// every problem names first) and how many problems it found.
class SettingsFileCheck {
 public:
  SettingsFileCheck(CheckReport& report, const SettingsLines& lines, std::string path)
      : report_(report), lines_(lines), path_(std::move(path)) {}
  int Problems() const { return problems_; }

 protected:
  const SettingsPiece& Piece(int index) const { return lines_.pieces[static_cast<std::size_t>(index)]; }
  void Problem(const std::string& what, const std::string& effect, const std::string& mend) {
    ++problems_;
    report_.Problem(path_ + " " + what, effect, mend);
  }

  CheckReport& report_;
  const SettingsLines& lines_;
  std::string path_;

 private:
  int problems_ = 0;
};
