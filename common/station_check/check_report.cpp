/*
 * Builds the report text as items are added. Each item is a label padded to nine columns, followed
 * by its text wrapped to 78 columns, with later lines indented. Problem also bumps a counter,
 * which Text turns into the closing line.
 */
#include "common/station_check/check_report.h"

#include "common/text_util.h"

namespace {

constexpr std::size_t kWidth = 78;
constexpr std::size_t kLabelWidth = 9;  // "PROBLEM  "

// The text cut at blanks into lines of at most kWidth columns, the first
// after `first`, the others after `indent` blanks. A word longer than a line
// (a long path) stands alone on its line.
std::string Wrap(const std::string& first, const std::string& text, std::size_t indent) {
  std::string out = first;
  std::size_t column = first.size();
  bool lineHasWord = false;
  std::size_t at = 0;
  while (at < text.size()) {
    // When no blank follows, find gives npos and min turns it into the text's end, so the last
    // word is taken whole.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    // Runs of blanks yield empty words that are dropped, so several blanks collapse into one.
    if (word.empty()) continue;
    // A line breaks only when it already holds a word. For example, at column 70 a 10-letter word
    // needs 70+1+10 = 81 > 78 and moves down, while a word alone on its line is never split.
    if (lineHasWord && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineHasWord = false;
    }
    if (lineHasWord) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineHasWord = true;
  }
  return out + "\n";
}

std::string Label(const std::string& label) {
  // The label is padded to nine columns, so "PROBLEM" gets two blanks and "" gets nine; a label of
  // nine or more characters still gets one blank.
  return label + std::string(kLabelWidth > label.size() ? kLabelWidth - label.size() : 1, ' ');
}

}  // namespace

CheckReport::CheckReport(const std::string& heading) { text_ = Wrap("", heading, 0); }

void CheckReport::HeadingLine(const std::string& text) { text_ += Wrap("", text, 0); }

void CheckReport::BeginPart(const std::string& title) { text_ += "\n" + title + "\n\n"; }

void CheckReport::Item(const std::string& label, const std::string& text, std::size_t indent) {
  text_ += Wrap(Label(label), text, indent);
}

void CheckReport::Problem(const std::string& what, const std::string& effect, const std::string& mend) {
  ++problems_;
  Item("PROBLEM", what, kLabelWidth);
  // Effect and Mend lines continue at column 17 (9 + 8), under the text that follows their tags.
  text_ += Wrap(std::string(kLabelWidth, ' ') + "Effect: ", effect, kLabelWidth + 8);
  text_ += Wrap(std::string(kLabelWidth, ' ') + "Mend:   ", mend, kLabelWidth + 8);
}

void CheckReport::Fine(const std::string& text) { Item("ok", text, kLabelWidth); }

void CheckReport::Note(const std::string& text) { Item("", text, kLabelWidth); }

void CheckReport::Detail(const std::string& text) {
  // Detail lines start at column 11 and continue at 13, standing in from the item they list under.
  text_ += Wrap(std::string(kLabelWidth + 2, ' '), text, kLabelWidth + 4);
}

std::string CheckReport::Text() const {
  // The count line is built on each call and never stored in text_, so more items can still
  // follow.
  return text_ + Format("\n%d %s\n", problems_, problems_ == 1 ? "problem" : "problems");
}
