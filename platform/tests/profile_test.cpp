/*
 * Tests FindProfileValue on a profile held in memory and ReadProfileString through a fake platform
 * whose drive C is a temporary directory. The expectations show that section and key names match
 * in any letter case, that blanks around a value are trimmed while quotes keep it as written, and
 * that a missing key or file yields nothing or the caller's default.
 */
#include "platform/posix/profile.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "platform/fake/temp_tree.h"

namespace {

// Mixes CR LF and LF line ends and holds an indented key, a line without '=', a commented key, a
// second heading for the same section in another case, and a last line without a line end.
const char kProfile[] =
    "; settings of the receiving server\r\n"
    "[Paths]\r\n"
    "Inbox = C:\\KESTRUM\\IN \r\n"
    "  outbox=C:\\KESTRUM\\OUT\r\n"
    "Empty=\r\n"
    "Quoted = \"  padded  \"\r\n"
    "Equals=a=b\r\n"
    "no equals sign here\r\n"
    ";Commented=yes\r\n"
    "[ Timing ]\n"
    "Interval=30\n"
    "[paths]\n"
    "Inbox=second section\n"
    "Late=from the second [Paths]\n"
    "[Other]\n"
    "Interval=99";

TEST(Profile, FindsValuesOfSectionsAndKeys) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;  // nullptr: not found
  };
  const Case cases[] = {
      {"Paths", "Inbox", "C:\\KESTRUM\\IN"},  // blanks around the value trimmed
      {"PATHS", "OUTBOX", "C:\\KESTRUM\\OUT"},  // names in any case, key indented
      {"paths", "Empty", ""},                 // present but empty is not missing
      {"Paths", "Quoted", "  padded  "},
      {"Paths", "Equals", "a=b"},
      {"Paths", "Late", "from the second [Paths]"},
      {"Timing", "Interval", "30"},           // blanks inside the brackets
      {"Other", "Interval", "99"},            // last line without a line end
      {"Paths", "Commented", nullptr},
      {"Paths", "Interval", nullptr},         // only in other sections
      {"Missing", "Inbox", nullptr},
      {"Paths", "In", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    auto value = FindProfileValue(kProfile, c.section, c.key);
    if (c.value) {
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(*value, c.value);
    } else {
      // The streamed value is evaluated only when the expectation fails, that is, when a value
      // exists.
      EXPECT_FALSE(value.has_value()) << *value;
    }
  }
}

TEST(Profile, ReadsThroughThePlatform) {
  TempTree tree;
  FakePlatform platform({{'C', tree.Root()}});
  tree.WriteFile("Kestrum/Ostrel.ini", kProfile);
  // The upper-case host path reaches the file written in mixed case; a missing key or file gives
  // the default "5", an empty value does not.
  EXPECT_EQ(platform.ReadProfileString("timing", "interval", "5", "C:\\KESTRUM\\OSTREL.INI"), "30");
  EXPECT_EQ(platform.ReadProfileString("timing", "missing", "5", "C:\\KESTRUM\\OSTREL.INI"), "5");
  EXPECT_EQ(platform.ReadProfileString("Paths", "Empty", "5", "C:\\KESTRUM\\OSTREL.INI"), "");
  EXPECT_EQ(platform.ReadProfileString("timing", "interval", "5", "C:\\KESTRUM\\NONE.INI"), "5");
}

}  // namespace
