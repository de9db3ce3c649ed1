// Ostrel.ini, checked the way runs read it: by position. The first seven
// setting lines of the file, then four in [sizes] and one in [Lang]; the
// names before "=" are for the operator only, so a line too many or too few
// moves every value after it.
#include <functional>

#include "common/settings_reader.h"
#include "common/station_check/settings_lines.h"
#include "common/text_util.h"
#include "ostrel/check/check_steps.h"

namespace {

// Shared first half of the effect text when [sizes] or [Lang] is missing; Sizes and Language each
// append what else then reads as 0 or falls back.
const char kBoxEffect[] =
    "Every run shows the box \"Wrong Config File Version / Bad INI file\" (on Windows the run waits "
    "until someone answers it)";

// The seven values before the first section, in the order runs read them,
// with what a run does when one reads as 0.
const PositionalValue kLeadingValues[] = {
    {"version", "Every run stops with the box \"Wrong Config File Version\": no message is answered."},
    {"ack service", "No \"/ack\" or \"/qsl\" is answered."},
    {"debug", "There is no debug log."},
    {"overwrite decoded", "A decoded file whose name 7decode holds already is left in 7extract."},
    {"archive 7plus messages", "Handled 7PLUS messages are deleted instead of kept in archive\\7plus."},
    {"long footer", "Replies end with the short footer."},
    {"spread hours", "Queued 7PLUS parts are not spread over the hours of the day."},
};

// The four values of [sizes] in the order runs read them; Sizes uses the index both for the name
// in messages and to pick the range check in its switch.
const char* const kSizeNames[] = {"text part size", "7plus part size", "daily part limit",
                                  "max binary size"};

// Each public method checks one part of the file and reports through the base class's Problem;
// CheckOstrelIni calls them in file order and then counts the problems. A method stops at the
// first shifted or missing line of its part, so one misplaced line gives one problem, not one for
// every value after it.
class IniCheck : public SettingsFileCheck {
 public:
  using SettingsFileCheck::SettingsFileCheck;
  void LeadingValues();
  void Sizes();
  void Language(const std::string& languageFile);
  // Checked only when the ack service is on; with it off, a missing [ignore] is not reported.
  void IgnoreList(bool ackService);

 private:
  // A piece that shifts every value after it; true when it does.
  bool Shifts(int index, const std::string& name);
  // The number a piece holds, or a problem when it holds none.
  bool Number(int index, const std::string& name, const std::string& whenZero, int& value);
  // Missing or near-missing section: false, with the problem.
  bool Section(const std::string& name, const std::string& effect, const std::string& mend, int& index);
};

// Reports the two kinds of piece that runs count as a setting line although they hold no setting:
// the tail of an over-long line, and an indented comment. Returns true after reporting, so the
// caller stops checking its part.
bool IniCheck::Shifts(int index, const std::string& name) {
  const SettingsPiece& piece = Piece(index);
  const std::string moved = "The " + name + " and every value after it are read from the wrong lines.";
  if (piece.continued) {
    Problem(WhereIs(piece) + " is the rest of a line longer than 99 characters, and counts as a "
                                 "setting line of its own.",
            moved, Format("Shorten line %d to at most 99 characters.", piece.line));
    return true;
  }
  // first is 0 for an unindented line and npos for a line of blanks only, and both fall through.
  // Example: "  # old" gives first = 2 and a '#', so it is reported; "# old" gives 0 and is not.
  const std::size_t first = piece.text.find_first_not_of(" \t");
  if (first != 0 && first != std::string::npos && piece.text[first] == '#') {
    Problem(WhereIs(piece) + " is a comment with blanks before its \"#\", so it counts as a setting "
                             "line.",
            moved, Format("Remove the blanks at the start of line %d.", piece.line));
    return true;
  }
  return false;
}

// value is set from the leading digits even when the text is no number, but callers skip their
// range checks when this returns false, because the problem is already reported with its whenZero
// effect.
bool IniCheck::Number(int index, const std::string& name, const std::string& whenZero, int& value) {
  const SettingsPiece& piece = Piece(index);
  const std::string text = SettingValue(piece.text);
  value = ParseLeadingInt(text);
  if (HoldsNumber(text)) return true;
  Problem("gives the " + name + " on " + WhereIs(piece) + (piece.text.find('=') == std::string::npos
                                                                ? ", a line without \"=\"."
                                                                : ", which is not a number."),
          "It is read as 0. " + whenZero, "Write a number after \"" + name + " =\".");
  return false;
}

void IniCheck::LeadingValues() {
  // Up to seven indices of setting lines, counted from the start of the file when -1 is passed;
  // fewer come back when the file runs out.
  const std::vector<int> values = lines_.NextSettings(-1, std::size(kLeadingValues));
  for (std::size_t i = 0; i < std::size(kLeadingValues); ++i) {
    const PositionalValue& expected = kLeadingValues[i];
    // Reaching a section header early also ends the leading values. Example: five setting lines
    // before [sizes] give i = 5, and the problem names "long footer, spread hours" with the effect
    // of the long footer only.
    if (i == values.size() || lines_.IsHeader(values[i])) {
      std::string unread;
      for (std::size_t j = i; j < std::size(kLeadingValues); ++j)
        unread += std::string(j == i ? "" : ", ") + kLeadingValues[j].name;
      Problem(Format("holds only %d of the 7 values that must come before its first section.", static_cast<int>(i)),
              "The missing ones (" + unread + ") are read as 0: " + expected.whenZero,
              "Put the missing lines before the first section, in the order of the sample file.");
      return;
    }
    if (Shifts(values[i], expected.name)) return;
    int value = 0;
    // A non-number is already reported and moves no later line, so checking goes on with the next
    // value instead of returning.
    if (!Number(values[i], expected.name, expected.whenZero, value)) continue;
    // The version is the runs' own business (a box when it is wrong); the
    // ack service is on for any other value than 0; the flags only for 1.
    if (i >= 2 && value != 0 && value != 1)
      Problem(Format("gives the %s as %d on %s; only 1 switches it on.", expected.name, value,
                     WhereIs(Piece(values[i])).c_str()),
              std::string("It is off. ") + expected.whenZero,
              std::string("Write 1 (on) or 0 (off) after \"") + expected.name + " =\".");
  }
}

// Returns true with index at the header when the exact section is there. Otherwise index keeps
// FindSection's negative result, and the problem names a near match (an indented or blank-padded
// header) when FindNearSection finds one.
bool IniCheck::Section(const std::string& name, const std::string& effect, const std::string& mend,
                       int& index) {
  index = lines_.FindSection(name);
  if (index >= 0) return true;
  const int near = lines_.FindNearSection(name);
  Problem("has no section [" + name + "]" +
              (near >= 0 ? " that runs find: " + WhereIs(Piece(near)) +
                               " has blanks around it, or stands indented."
                         : "."),
          effect, mend);
  return false;
}

// Checks the four lines right after [sizes] with the same rules for missing and shifted lines as
// the leading values; after that, each value gets its own range.
void IniCheck::Sizes() {
  int header = -1;
  if (!Section("sizes",
               std::string(kBoxEffect) + ", and the sizes read as 0: texts go out whole, 7PLUS parts "
                                         "get the engine's default size, and the daily part limit "
                                         "is 10.",
               "Add the line [sizes] and its four values, as in the sample file.", header))
    return;
  const std::vector<int> values = lines_.NextSettings(header, std::size(kSizeNames));
  for (std::size_t i = 0; i < std::size(kSizeNames); ++i) {
    if (i == values.size() || lines_.IsHeader(values[i])) {
      Problem(Format("holds only %d of the 4 values of its section [sizes].", static_cast<int>(i)),
              std::string("The ") + kSizeNames[i] +
                  " and those after it are read from the lines that follow the section, mostly as 0.",
              "Give [sizes] its four lines, as in the sample file.");
      return;
    }
    if (Shifts(values[i], kSizeNames[i])) return;
    const std::string where = WhereIs(Piece(values[i]));
    int value = 0;
    switch (i) {
      case 0:
        // Zero or negative is its own case (texts go out unsplit) and is tested before the lower
        // bound; a positive value under kSmallestTextPart is reported as taken at that bound.
        if (!Number(values[i], kSizeNames[i], "Texts and the catalogue listing go out whole.", value)) break;
        if (value <= 0)
          Problem(Format("gives the text part size as %d on %s.", value, where.c_str()),
                  "Texts and the catalogue listing go out whole, each as one message however long.",
                  "Write the bytes of text per message, for example 5000.");
        else if (value < kSmallestTextPart)
          Problem(Format("gives the text part size as %d on %s; it must be at least %d.", value,
                         where.c_str(), kSmallestTextPart),
                  Format("It is taken as %d.", kSmallestTextPart),
                  "Write the bytes of text per message, for example 5000.");
        break;
      case 1:
        if (!Number(values[i], kSizeNames[i], "The engine cuts parts of its default size (8556 bytes).",
                    value))
          break;
        // The two ends get different effects: 100 gives the default-size text, and 40000 gives
        // "The engine takes 36000."
        if (value < 213 || value > 36000)
          Problem(Format("gives the 7plus part size as %d on %s; it must be 213 to 36000.", value,
                         where.c_str()),
                  value < 213 ? "Our engine cuts parts of its default size (8556 bytes); engines of "
                                "other makes fail on values under 142, and then no binary file "
                                "request is served."
                              : "The engine takes 36000.",
                  "Write the bytes per part file, for example 10000.");
        break;
      case 2:
        if (!Number(values[i], kSizeNames[i], "The daily part limit is 10.", value)) break;
        // Any value outside 1 to kMaxDailyParts, 0 included, is reported as taken at
        // kMaxDailyParts.
        if (value < 1 || value > kMaxDailyParts)
          Problem(Format("gives the daily part limit as %d on %s; it must be 1 to %d.", value, where.c_str(),
                         kMaxDailyParts),
                  Format("It is taken as %d parts a day.", kMaxDailyParts),
                  "Write a number from 1 to 10 after \"daily part limit =\".");
        break;
      case 3:
        if (!Number(values[i], kSizeNames[i],
                    "No binary file goes out whole to a station away from its home BBS.", value))
          break;
        // A negative size is a problem, but 0 goes out through report_.Note instead of Problem.
        if (value < 0)
          Problem(Format("gives the max binary size as %d on %s.", value, where.c_str()),
                  "No binary file goes out whole to a station away from its home BBS.",
                  "Write the largest size in bytes, for example 200000.");
        else if (value == 0)
          report_.Note(path_ + ": the max binary size is 0, so binary files go out whole only to "
                               "stations at a home BBS.");
        break;
    }
  }
}

// Checks only the single line after [Lang]. An empty languageFile from the reader is reported the
// same way as a missing line.
void IniCheck::Language(const std::string& languageFile) {
  int header = -1;
  if (!Section("Lang", std::string(kBoxEffect) + ", and replies use the built-in English texts.",
               "Add the line [Lang] and after it \"language file = english.txt\" (or your own file).",
               header))
    return;
  const std::vector<int> value = lines_.NextSettings(header, 1);
  if (value.empty() || lines_.IsHeader(value[0]) || languageFile.empty())
    Problem("names no language file in its section [Lang].", "Replies use the built-in English texts.",
            "Put the line \"language file = english.txt\" (or your own file) right after [Lang].");
}

void IniCheck::IgnoreList(bool ackService) {
  // Returns early when the exact [ignore] is there. Section is then called only to report it
  // missing or near-missing, and its result and index go unused.
  if (!ackService || lines_.FindSection("ignore") >= 0) return;
  int header = -1;
  Section("ignore",
          "Every message to the station makes the run show the box \"Wrong Config File Version / "
          "Bad INI file\" while it looks for callsigns not to acknowledge (on Windows the run "
          "waits until someone answers it).",
          "Add the line [ignore] at the end of Ostrel.ini; callsigns never to acknowledge may "
          "follow it, one a line.",
          header);
}

}  // namespace

// Reads the settings first, so the two outcomes that stop every run are reported alone; only a
// file that reads goes through the positional checks. Returns false only for Missing and
// WrongVersion, otherwise true even with problems; the summary line of settings appears only when
// no problem was found.
bool CheckOstrelIni(Platform& station, CheckReport& report, const std::string& serverFolder,
                    OstrelSettings& settings) {
  const std::string path = serverFolder + "\\Ostrel.ini";
  switch (ReadOstrelSettings(station, serverFolder, settings)) {
    case SettingsOutcome::Missing:
      report.Problem(path + " is missing.",
                     "Every run of Ostrel stops at once with the box \"Config File Missing\": no "
                     "message is answered.",
                     "Copy Ostrel.ini from the release (or the sample station) into " + serverFolder +
                         " and set its values.");
      return false;
    case SettingsOutcome::WrongVersion: {
      // The lines are read here only to show which line holds the wrong version, or that the file
      // has no setting line.
      const SettingsLines lines = ReadSettingsLines(station, path);
      const std::vector<int> first = lines.NextSettings(-1, 1);
      report.Problem(path + " is not of version 18" +
                         (first.empty() ? std::string(": it holds no setting line.")
                                        : ": its first setting line is " + WhereIs(lines.pieces[first[0]]) + "."),
                     "Every run of Ostrel stops with the box \"Wrong Config File Version\": no "
                     "message is answered.",
                     "Make the first setting line read \"version = 18\". A file of another version "
                     "has other lines: start again from the sample Ostrel.ini.");
      return false;
    }
    case SettingsOutcome::Read:
      break;
  }
  // settings already holds the values the reader took. The checks below look at the raw lines, and
  // Language and IgnoreList also use two of the read values.
  const SettingsLines lines = ReadSettingsLines(station, path);
  IniCheck check(report, lines, path);
  check.LeadingValues();
  check.Sizes();
  check.Language(settings.languageFile);
  check.IgnoreList(settings.ackService);
  if (check.Problems() == 0)
    report.Fine(Format("%s: ack service %s, debug %s, text part size %d, 7plus part size %d, daily "
                       "part limit %d, max binary size %d, language file %s.",
                       path.c_str(), settings.ackService ? "on" : "off", settings.debug ? "on" : "off",
                       settings.textPartSize, settings.sevenPlusPartSize, settings.dailyPartLimit,
                       settings.maxBinarySize, settings.languageFile.c_str()));
  return true;
}
