/*
 * Checks formatting directly: fixed-width dates, '_' for commas and control characters, names cut
 * to 31 bytes or to what fits in 78, whole UTF-8 characters, CR LF line ends and the singular
 * "member".
 */
#include "tools/arvet/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace {

// Built with mktime and tm_isdst -1, so the expected 07:08:10 comes back through localtime_r in
// whatever zone the test runs.
std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(MemberLine, FormatsFieldsAndKeepsThemWithinLimits) {
  const std::time_t when = local_time(2024, 5, 6, 7, 8, 10);
  const std::string long_name(40, 'n');
  // Two 20-digit sizes make the tail 10+1+8+1+20+1+20+1 = 62 bytes; 78 - 62 - 1 for the name's
  // comma leaves 15.
  const std::uint64_t huge = UINT64_MAX;  // 20 digits
  struct Case {
    arvet::Member member;
    std::string expected;
  };
  // In the last case byte 30 is 0xC3 and byte 31 is 0xA9; the cut starts at 31, steps back over
  // the continuation byte to 30, and keeps the 30 x's.
  const Case cases[] = {
      {{"docs/readme.txt", when, 120, 345}, "docs/readme.txt,2024-05-06,07:08:10,120,345,"},
      {{long_name, when, 1, 2}, std::string(31, 'n') + ",2024-05-06,07:08:10,1,2,"},
      // a comma or line break in a name must not split the field or the line
      {{"a,b\r\nc", when, 0, 0}, "a_b__c,2024-05-06,07:08:10,0,0,"},
      {{"no-time", std::nullopt, 3, 4}, "no-time,0000-00-00,00:00:00,3,4,"},
      // two 20-digit sizes leave the name 15 characters of the 78
      {{long_name, when, huge, huge},
       std::string(15, 'n') + ",2024-05-06,07:08:10," + std::to_string(huge) + "," + std::to_string(huge) + ","},
      // "é" is two bytes; the cut at 31 bytes must not split it
      {{std::string(30, 'x') + "\xC3\xA9" + "tail", when, 1, 1}, std::string(30, 'x') + ",2024-05-06,07:08:10,1,1,"},
  };
  for (const Case& c : cases) {
    const std::string line = arvet::member_line(c.member);
    EXPECT_EQ(line, c.expected);
    EXPECT_LE(line.size(), arvet::kMaxLine) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 5) << line;
  }
}

TEST(RenderReport, EveryLineEndsInCrLfAndStaysWithinTheLineLimit) {
  const std::string long_archive(100, 'A');
  const arvet::Member members[] = {{"one", std::nullopt, 1, 1}, {"two", std::nullopt, 2, 2}};
  // The 100-character archive name pushes the status line past 78, so the loop below checks its
  // cut.
  const std::string text = arvet::render_report(arvet::status_line_ok(2, long_archive), members);

  EXPECT_EQ(text.substr(0, 16), "OK 2 members in ");
  std::size_t lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    const std::size_t crlf = text.find("\r\n", start);
    ASSERT_NE(crlf, std::string::npos) << "unterminated last line";
    const std::string_view line(text.data() + start, crlf - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string_view::npos) << "bare CR or LF";
    EXPECT_LE(line.size(), arvet::kMaxLine);
    start = crlf + 2;
  }
  // One status line and one line for each of the two members.
  EXPECT_EQ(lines, 3u);
  EXPECT_EQ(arvet::status_line_ok(1, "X.ZIP"), "OK 1 member in X.ZIP");
}

}  // namespace
