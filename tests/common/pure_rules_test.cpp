// The small pure rules every run depends on: the clock, the id advance,
// the word split, the host root, the home-BBS test and the failure reason.
#include <gtest/gtest.h>

#include "common/command_line.h"
#include "common/failure.h"
#include "common/hex_time.h"
#include "common/host_environment.h"
#include "common/message_id.h"
#include "common/text_util.h"
#include "ostrel/run/do_it.h"

TEST(HexTime, KnownDates) {
  struct Case {
    LocalTime time;
    HexTime value;
    const char* name;
  } cases[] = {
      {{1980, 1, 1, 0, 0, 0}, 0, "0"},
      {{1980, 2, 29, 12, 0, 0}, 5140800, "4e7140"},
      {{1980, 3, 1, 0, 0, 0}, 5184000, "4f1a00"},
      {{1981, 1, 1, 0, 0, 0}, 31622400, "1e28500"},
      {{2000, 3, 1, 0, 0, 0}, 636336000, "25edb780"},
      {{1998, 3, 5, 14, 7, 0}, 573574020, "22300b84"},
      // Past the signed limit names go on upwards instead of turning negative.
      {{2048, 1, 19, 3, 14, 8}, 0x80000000u, "80000000"},
      {{1979, 12, 31, 23, 59, 59}, 0, "0"},
      {{2200, 1, 1, 0, 0, 0}, 0xFFFFFFFFu, "ffffffff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexTimeOf(c.time), c.value) << c.name;
    EXPECT_EQ(HexName(HexTimeOf(c.time)), c.name);
  }
}

TEST(MessageId, Advance) {
  struct Case {
    const char* bid;
    const char* next;
  } cases[] = {
      {"KR0041", "KR0042"},     {"KR9999", "KR0001"}, {"KR0000", "KR0001"},
      {"AB0041", "KR0042"},     {"KR12", "KR0013"},   {"", "KR0001"},
      {"KR004199", "KR420099"},  // only the third to sixth characters change
      {"KR12345", "KR0001"},     // five significant digits start again
      {"KR99999999999999999999", "KR0001"}, {"KRx", "KR0001"},
  };
  for (const Case& c : cases) EXPECT_EQ(NextBid(c.bid), c.next) << c.bid;
}

TEST(CommandWords, OneBlankIsPassedOver) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(SplitCommandWords("a.txt KR0041", 4), (Words{"a.txt", "KR0041"}));
  EXPECT_EQ(SplitCommandWords("a.txt  KR0041", 4), (Words{"a.txt", "", "KR0041"}));
  EXPECT_EQ(SplitCommandWords("a b c d e f", 4), (Words{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitCommandWords("", 4), Words{});
  EXPECT_EQ(SplitCommandWords(std::string(150, 'x'), 4)[0].size(), 150u);  // a path is never cut
}

TEST(HostRoot, CutAfterTheFolderName) {
  std::string root;
  ASSERT_TRUE(DeriveHostRoot("c:\\Kestrum\\mail\\receive\\x.txt", root));
  EXPECT_EQ(root, "C:\\KESTRUM");
  ASSERT_TRUE(DeriveHostRoot("d:\\kestrum32\\mail\\x.txt", root));
  EXPECT_EQ(root, "D:\\KESTRUM");
  ASSERT_TRUE(DeriveHostRoot("/srv/KESTRUM/mail/x.txt", root));
  EXPECT_EQ(root, "/SRV/KESTRUM");
  EXPECT_FALSE(DeriveHostRoot("c:\\radio\\mail\\x.txt", root));
}

TEST(HomeBbs, TheEntryOrAnAddressBelowIt) {
  struct Case {
    const char* fromBbs;
    const char* entry;
    bool home;
  } cases[] = {
      {"N0BBS.#NE.USA", "N0BBS", true}, {"n0bbs.#ne.usa", "N0BBS", true},
      {"N0BBS", "n0bbs", true},         {"N0BBS", "N0BBS\r", true},  // an entry that kept its carriage return
      {"N0BBSZ.#ZZ.FAR", "N0BBS", false}, {"N0BBSZ", "N0BBS", false},
      {"N0BBSY", "N0BBSX", false},      {"N0BBS", "N0BBS.#NE", false},
      {"N0BBSX", "N", false},           {"K1ABC", "N", false},  // one character is no prefix
      {"", "", false},                  {"N0BBSX", "", false},  {".X", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHomeBbs(c.fromBbs, c.entry), c.home) << c.fromBbs << " / " << c.entry;
}

TEST(TextRules, LeadingInteger) {
  EXPECT_EQ(ParseLeadingInt("  42abc"), 42);
  EXPECT_EQ(ParseLeadingInt("-3"), -3);
  EXPECT_EQ(ParseLeadingInt("x"), 0);
  EXPECT_EQ(ParseLeadingInt("99999999999999"), 2147483647);
}

// The system's reason of a failure goes into the debug log once, on a line
// of its own; a tidying step's own failure never hides it.
TEST(FailureReasonTest, IsSaidOnceOnALineOfItsOwn) {
  NoteFailureReason("No space left on device");
  {
    const KeepFailureReason kept;
    NoteFailureReason("Permission denied");  // the clean-up after the failure fails too
  }
  EXPECT_EQ(ReasonLine(), "  reason: No space left on device\n");
  EXPECT_EQ(ReasonLine(), "");  // a later failure without a reason borrows none
  EXPECT_EQ(ReasonLines("Couldn't change back to drive C:\n  reason: Permission denied\n"
                        "Couldn't change back into C:\\\n"),
            "  reason: Permission denied\n");
}
