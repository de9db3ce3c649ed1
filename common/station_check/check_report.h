// The report of a station check, as the operator reads it in check.txt, on
// standard output (POSIX) or in a window (Windows): a heading, the part
// "Set-up" (what is set up wrongly), the part "Now" (what the station is
// in the middle of), and a last line with the number of problems. Every
// problem says what is wrong, what it does to the service and how to mend
// it. Lines are wrapped to fit an 80-column screen.
#pragma once

#include <string>

class CheckReport {
 public:
  explicit CheckReport(const std::string& heading);

  // A further line of the heading, before the first part.
  void HeadingLine(const std::string& text);

  // Starts a part: "SET-UP" or "NOW".
  void BeginPart(const std::string& title);
  void Problem(const std::string& what, const std::string& effect, const std::string& mend);
  // Something checked and found right.
  void Fine(const std::string& text);
  // Something the operator should know that is no problem.
  void Note(const std::string& text);
  // A line of a list under the last item.
  void Detail(const std::string& text);

  int Problems() const { return problems_; }
  // The whole report, its last line "N problems" ("1 problem").
  std::string Text() const;

 private:
  void Item(const std::string& label, const std::string& text, std::size_t indent);

  std::string text_;
  int problems_ = 0;
};
