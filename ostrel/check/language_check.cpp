// The language file, checked the way replies read it: each section a reply
// uses, found by its header line, and its values by position (subject,
// number of body lines, the body lines, and in some sections one more
// line). Every value goes out in mail, which carries plain ASCII only.
#include "common/settings_reader.h"
#include "common/station_check/settings_lines.h"
#include "common/text_util.h"
#include "ostrel/check/check_steps.h"

namespace {

// Text sections need one value. Reply sections give a subject, a "lines = N" value, N body lines
// and, where the entry's extra is set, one last value.
enum class Kind { Text, Reply };

struct Section {
  const char* name;
  Kind kind;
  const char* extra;  // the value after the body lines, or nullptr
  const char* usedFor;
};

// This order is the order CheckSection runs in, and so the order of the problems in the report.
const Section kSections[] = {
    {"ack", Kind::Text, nullptr, "the line before the date in \"/ack\" and \"/qsl\" replies"},
    {"list", Kind::Text, nullptr, "the subject of the catalogue listing (\"/REQDIR\")"},
    {"how", Kind::Reply, nullptr, "the answer to \"/REQINFO\""},
    {"areq", Kind::Reply, nullptr, "the acknowledgement of a file request"},
    {"what", Kind::Reply, "label", "the reply to a request for a file not on offer"},
    {"dirmissing", Kind::Reply, "note", "the reply when the catalogue is missing or a part can't be made"},
    {"filemissing", Kind::Reply, "note", "the reply when a listed file is not in its folder"},
    {"big", Kind::Reply, "note", "the reply to a request for a file over the size limit"},
};

// The longest line a reply takes whole: 98 characters and the line end.
constexpr int kLongestLine = 98;

// CheckLanguageFile reads this check's problem count through Problems() to decide on the fine
// message.
class LanguageCheck : public SettingsFileCheck {
 public:
  using SettingsFileCheck::SettingsFileCheck;
  void Run();

 private:
  void CheckSection(const Section& section);
  void CheckLines();
};

void LanguageCheck::CheckSection(const Section& section) {
  const std::string name = std::string("[") + section.name + "]";
  const int header = lines_.FindSection(section.name);
  if (header < 0) {
    // near is negative when the section is absent in any form; otherwise it is the piece that
    // holds the header with blanks around the name.
    const int near = lines_.FindNearSection(section.name);
    Problem("has no section " + name +
                (near >= 0 ? " that replies find: " + WhereIs(Piece(near)) + " has blanks around it." : "."),
            std::string("Every reply that needs it (") + section.usedFor +
                ") shows the box \"Wrong Config File Version / Bad INI file\" (on Windows the run "
                "waits until someone answers it) and goes out without its text.",
            "Copy the section " + name + " from the sample english.txt (or german.txt) and word it "
            "as you like.");
    return;
  }
  const std::vector<int> values = lines_.SectionSettings(header);
  // Continued pieces are skipped here because CheckLines reports them.
  for (int value : values)
    if (!Piece(value).continued && Piece(value).text.find('=') == std::string::npos)
      Problem("has a line without \"=\" in " + name + ": " + WhereIs(Piece(value)) + ".",
              "Replies take it as an empty line.", "Write the line as \"text = ...\".");
  if (section.kind == Kind::Text) {
    // A Text section only needs one value to exist; its wording is not checked.
    if (values.empty())
      Problem("has no value in its section " + name + ".",
              std::string("Replies read the next section's header line as ") + section.usedFor +
                  ": it comes out empty.",
              "Give " + name + " its line, as in the sample english.txt.");
    return;
  }
  // values[1] must hold a number. With fewer than two values or no number, the body count can't be
  // known, so nothing further in the section is checked.
  if (values.size() < 2 || !HoldsNumber(SettingValue(Piece(values[1]).text))) {
    Problem("does not give the number of body lines as the second value of " + name + ".",
            std::string("The reply (") + section.usedFor + ") goes out without a body.",
            "Write the subject line, then \"lines = N\" with the number of body lines, then the "
            "body lines, as in the sample english.txt.");
    return;
  }
  const int bodyLines = ParseLeadingInt(SettingValue(Piece(values[1]).text));
  // For [big] with "lines = 3", 2 + 3 + 1 = 6 values are expected; for [how] with "lines = 3", 5.
  const int expected = 2 + bodyLines + (section.extra ? 1 : 0);
  const int held = static_cast<int>(values.size());
  if (held == expected) return;
  const std::string says = Format("%s says \"lines = %d\" (%s), but holds %d %s after it", name.c_str(),
                                  bodyLines, WhereIs(Piece(values[1])).c_str(), held - 2,
                                  held - 2 == 1 ? "line" : "lines");
  if (held < expected) {
    // Example: [big] with "lines = 3" and five values held gives body = min(3, 3) = 3, so only the
    // note is missing. With four held, body is 2: two lines are sent and there is no note.
    const int body = std::min(held - 2, bodyLines);
    // The case where body equals bodyLines is reached only when extra is set. Without an extra,
    // holding fewer values than expected always means fewer body lines.
    Problem(says + (section.extra ? std::string(" (its body and its ") + section.extra + ")." : "."),
            body < bodyLines
                ? Format("The reply carries only the %d lines there are.", body) +
                      (section.extra ? std::string(" Its ") + section.extra + " is empty." : std::string())
                : std::string("The ") + section.extra + " is empty.",
            Format("Make the number after \"lines =\" the number of body lines%s.",
                   section.extra ? ", and give the section its last line" : ""));
  } else {
    Problem(says + (section.extra ? std::string(" (its body and its ") + section.extra + ")." : "."),
            section.extra ? std::string("The last body line is taken as the ") + section.extra +
                                ", and the lines after it are never sent."
                          : std::string("The lines after the first ") + std::to_string(bodyLines) +
                                " are never sent.",
            "Make the number after \"lines =\" the number of body lines.");
  }
}

// Lines too long for one read, and characters mail can't carry.
void LanguageCheck::CheckLines() {
  // Every piece of the file is checked, not only those of the sections in kSections.
  for (std::size_t i = 0; i < lines_.pieces.size(); ++i) {
    const SettingsPiece& piece = lines_.pieces[i];
    // Only setting pieces are reported; a continued piece that is no setting is passed over.
    if (piece.continued && piece.isSetting)
      Problem(WhereIs(piece) + " is the rest of a line longer than 99 characters.",
              "It is read as a line of its own: the section's lines after it move one place.",
              Format("Shorten line %d to at most %d characters.", piece.line, kLongestLine));
    // bad is the index of the first byte outside plain ASCII, or negative when there is none.
    const int bad = FirstNonAsciiByte(piece.text);
    if (bad >= 0 && piece.isSetting)
      Problem(Format("%s holds a character outside plain ASCII (byte %d).", WhereIs(piece).c_str(),
                     static_cast<unsigned char>(piece.text[static_cast<std::size_t>(bad)])),
              "Remote stations read it as garbage: the host's mail carries plain ASCII only.",
              "Write it in plain ASCII (ae, oe, ue and ss for the German letters).");
  }
}

void LanguageCheck::Run() {
  for (const Section& section : kSections) CheckSection(section);
  CheckLines();
}

}  // namespace

void CheckLanguageFile(Platform& station, CheckReport& report, const std::string& serverFolder,
                       const std::string& name) {
  // Returns without adding anything to the report.
  if (name.empty()) return;  // Ostrel.ini's check says so
  const std::string path = serverFolder + "\\" + name;
  const SettingsLines lines = ReadSettingsLines(station, path);
  if (!lines.opened) {
    report.Problem("The language file " + path + " named in Ostrel.ini is missing.",
                   "Replies use the built-in English texts, not yours.",
                   "Put the file there, or name the file you have under [Lang] in Ostrel.ini.");
    return;
  }
  LanguageCheck check(report, lines, path);
  check.Run();
  // The file is reported as fine only when no section or line raised a problem.
  if (check.Problems() == 0)
    report.Fine("The language file " + path + " has every section and line the replies use.");
}
