// The daily part quota in send.bin, and a requested file's 7PLUS part
// messages with their schedule, on a copy of the sample station with the
// clock pinned and the real engine making the parts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/free_name.h"
#include "common/text_util.h"
#include "ostrel/requests/seven_plus_parts.h"
#include "ostrel/run/daily_quota.h"
#include "ostrel/run/program_entry.h"
#include "platform/fake/faulty_platform.h"
#include "tests/station_fixture.h"

namespace {

using Op = FaultyPlatform::Op;

const HexTime kNow = 573574020;                      // 5 Mar 1998 14:07:00, the fixture's clock
const HexTime kMidnight = kNow + 9 * 3600 + 53 * 60;  // 6 Mar 1998 00:00:00
const HexTime kDay = 86400;
const HexTime kHour = 3600;
const std::string kLongFooter =
    "This file was generated automatically by OSTREL Ver 2.2R (32Bit)\n"
    "Ostrel is a free Ack, QSL and 7PLUS server for Kestrum, by the Ostrel authors.\n";
const char kFile[] = "C:\\FILES\\TEST.ZIP";
// Sizes that the engine cuts into 12 and 10 parts of 1000 bytes.
const std::size_t kTwelveParts = 8500;
const std::size_t kTenParts = 7000;

// send.bin as it lies on disk.
std::string Record(int year, int day, int month, int sent, int waiting) {
  std::string bytes;
  const auto put = [&](std::int32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
  };
  put(year);
  bytes += static_cast<char>(day);
  bytes += static_cast<char>(month);
  put(sent);
  put(waiting);
  return bytes;
}

// Bytes of every value, the same on every run.
std::string BinaryBytes(std::size_t size) {
  std::string bytes;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 16);
  }
  return bytes;
}

// A run of `count` values, `step` apart.
std::vector<HexTime> Steps(HexTime first, int count, HexTime step = 60) {
  std::vector<HexTime> times;
  for (int i = 0; i < count; ++i) times.push_back(first + i * step);
  return times;
}

std::vector<HexTime> Join(std::initializer_list<std::vector<HexTime>> runs) {
  std::vector<HexTime> times;
  for (const auto& run : runs) times.insert(times.end(), run.begin(), run.end());
  return times;
}

class QuotaAndPartsTest : public StationTest {
 protected:
  QuotaAndPartsTest() { engineInUse = &realEngine; }

  // A run as the driver has it when the file requests are served.
  void Prepare(RunContext& run) {
    PrepareRun(run);
    run.settings.sevenPlusPartSize = 1000;
    run.settings.dailyPartLimit = 5;
    run.settings.spreadHours = false;
    run.lastUsedHexTime = kNow;
  }

  struct Message {
    HexTime time;
    std::string text;  // as on disk
  };
  // The messages in the send folder in the order of their times, less the
  // names a test took beforehand.
  std::vector<Message> Sent(const std::vector<HexTime>& taken = {}) {
    std::vector<Message> sent;
    for (const std::string& name : Files("mail/send")) {
      const HexTime time = static_cast<HexTime>(std::stoul(name, nullptr, 16));
      if (std::find(taken.begin(), taken.end(), time) == taken.end())
        sent.push_back({time, Read("mail/send/" + name)});
    }
    std::sort(sent.begin(), sent.end(), [](const Message& a, const Message& b) { return a.time < b.time; });
    return sent;
  }
  void ClearSent() {
    for (const std::string& name : Files("mail/send")) std::filesystem::remove(Native("mail/send/" + name));
  }
  // The part text a message carries after its footer, byte for byte.
  static std::string Carried(const std::string& message) {
    const std::string footer = Crlf(kLongFooter);
    const std::size_t at = message.find(footer);
    return at == std::string::npos ? std::string() : message.substr(at + footer.size());
  }
  // Decodes the parts the messages carry; the bytes of the file they give.
  std::string Decoded(const std::vector<Message>& sent) {
    std::filesystem::remove_all(Native("7extract"));
    for (std::size_t i = 0; i < sent.size(); ++i)
      Write(Format("7extract/test.p%02zx", i + 1), Carried(sent[i].text));
    const std::string before = platform.CurrentFolder();
    EXPECT_TRUE(platform.SetCurrentFolder("C:\\KESTRUM\\7extract"));
    EXPECT_EQ(realEngine.Do7plus("-k -Q test"), 0);
    EXPECT_TRUE(platform.SetCurrentFolder(before));
    std::string decoded = "<nothing decoded>";
    for (const std::string& name : Files("7extract"))
      if (LowerAscii(name) == "test.zip") decoded = Read("7extract/" + name);
    std::filesystem::remove_all(Native("7extract"));
    tree.MakeFolder("KESTRUM/7extract");
    return decoded;
  }
  bool NoTemporaryLeft() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Root())) {
      const std::string name = entry.path().filename().string();
      if (name == "7plus.out" || name.rfind("~$", 0) == 0 || LowerAscii(name) == "kesp_7ps.###") {
        ADD_FAILURE() << "left " << entry.path();
        return false;
      }
    }
    return true;
  }
};

TEST_F(QuotaAndPartsTest, WholeFileIsDatedByQuotaHourAndFreeName) {
  const HexTime twoHours = 2 * kHour;
  struct Case {
    const char* what;
    std::size_t size;
    int parts;
    bool homeBbs;
    bool spreadHours;
    int sentToday;
    int waitingParts;
    std::vector<HexTime> taken;  // message names there before
    std::vector<HexTime> times;
  } cases[] = {
      {"limit 5, 2 sent: 3 today, 5 tomorrow from midnight, 4 the day after", kTwelveParts, 12, false, false, 2, 0, {},
       Join({Steps(kNow + 60, 3), Steps(kMidnight, 5), Steps(kMidnight + kDay, 4)})},
      {"parts waiting count as well", kTwelveParts, 12, false, false, 0, 7, {},
       Join({Steps(kMidnight, 3), Steps(kMidnight + kDay, 5), Steps(kMidnight + 2 * kDay, 4)})},
      {"home BBS: every part today, a minute apart", kTwelveParts, 12, true, false, 2, 0, {}, Steps(kNow + 60, 12)},
      {"hour spreading: every other part at minute 01 of the next hour; 10 parts show as 0A", kTenParts, 10, true,
       true, 0, 0, {},
       Join({{kNow + 60}, Steps(kNow + 54 * 60, 2, 60), Steps(kNow + 54 * 60 + kHour, 2, 60),
             Steps(kNow + 54 * 60 + twoHours, 2, 60), Steps(kNow + 54 * 60 + 3 * kHour, 2, 60), {kNow + 54 * 60 + 4 * kHour}})},
      {"a taken name: the next minute", kTenParts, 10, true, false, 0, 0, {kNow + 120},
       Join({{kNow + 60}, Steps(kNow + 180, 9)})},
      {"a taken name with the alternator at 1: the next hour", kTenParts, 10, true, true, 0, 0, {kNow + 54 * 60},
       Join({{kNow + 60}, Steps(kNow + 54 * 60 + kHour, 2, 60), Steps(kNow + 54 * 60 + twoHours, 2, 60),
             Steps(kNow + 54 * 60 + 3 * kHour, 2, 60), Steps(kNow + 54 * 60 + 4 * kHour, 2, 60),
             {kNow + 54 * 60 + 5 * kHour}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = BinaryBytes(c.size);
    tree.WriteFile("FILES/TEST.ZIP", file);
    ClearSent();
    for (HexTime time : c.taken) Write("mail/send/" + HexName(time) + ".txt", "someone else's");
    RunContext run(platform, *engineInUse);
    Prepare(run);
    run.homeBbs = c.homeBbs;
    run.settings.spreadHours = c.spreadHours;
    run.sentToday = c.sentToday;
    run.waitingParts = c.waitingParts;

    EXPECT_EQ(QueueSevenPlusParts(run, kFile, "TEST.ZIP", "All"), c.parts);
    const std::vector<Message> sent = Sent(c.taken);
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(c.parts));
    for (int i = 0; i < c.parts; ++i) {
      EXPECT_EQ(sent[i].time, c.times[i]) << "part " << i + 1 << ": " << HexName(sent[i].time) << " for "
                                          << HexName(c.times[i]);
      // The part file's name as the engine wrote it, the count in hex, and
      // the footer right after the record header.
      const std::string head = Format("P\nN1ABC\nN9XYZ.#NE\n7+ : test.p%02x/%02X\nKR%04d\n", i + 1, c.parts, 41 + i);
      EXPECT_EQ(Lf(sent[i].text).rfind(head + kLongFooter + Format(" go_7+. %03d of %03d ", i + 1, c.parts), 0), 0u)
          << Lf(sent[i].text).substr(0, 200);
    }
    EXPECT_TRUE(Decoded(sent) == file) << "the parts carried do not give the file back";
    EXPECT_EQ(run.partsAddedThisRun, c.parts);
    EXPECT_EQ(run.idsUsed, c.parts);
    EXPECT_EQ(run.lastUsedHexTime, kNow) << "the schedule is a search of its own";
    EXPECT_TRUE(NoTemporaryLeft());
  }
}

// A part asked for again goes out at once, 60 seconds after the last name,
// whatever the quota, hour spreading and home BBS say, and is not counted.
TEST_F(QuotaAndPartsTest, SinglePartGoesOutAtOnceOutsideTheQuota) {
  tree.WriteFile("FILES/TEST.ZIP", BinaryBytes(kTwelveParts));
  RunContext run(platform, *engineInUse);
  Prepare(run);
  run.settings.spreadHours = true;
  run.sentToday = 5;
  run.waitingParts = 40;
  EXPECT_EQ(QueueSevenPlusParts(run, kFile, "TEST.ZIP", "2"), 1);
  const std::vector<Message> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].time, kNow + 60);
  EXPECT_EQ(Lf(sent[0].text).rfind("P\nN1ABC\nN9XYZ.#NE\n7+ : TEST.ZIP P2\nKR0041\n" + kLongFooter + " go_7+. 002 of 012 ",
                                   0),
            0u)
      << Lf(sent[0].text).substr(0, 200);
  EXPECT_EQ(run.partsAddedThisRun, 0);
  EXPECT_EQ(run.lastUsedHexTime, kNow + 60);

  // A part the file does not have: nothing goes out.
  ClearSent();
  EXPECT_EQ(QueueSevenPlusParts(run, kFile, "TEST.ZIP", "13"), 0);
  EXPECT_TRUE(Files("mail/send").empty());
  EXPECT_EQ(run.idsUsed, 1);
  EXPECT_TRUE(NoTemporaryLeft());
}

// The engine takes the system's own paths and works in the parts folder, so
// that its report never lands where the host started the run; a folder left
// by a run that was cut short adds nothing of its own.
TEST_F(QuotaAndPartsTest, EngineWorksInThePartsFolderWithNativePaths) {
  tree.WriteFile("MY FILES/TEST.ZIP", BinaryBytes(kTwelveParts));
  Write("servers/receive/kesp_7ps.###/old.p01", " go_7+. 001 of 001 OLD.ZIP\n");
  ASSERT_TRUE(platform.SetCurrentFolder("C:\\KESTRUM"));
  engine.script = [&](const std::string& commandLine) { return realEngine.Do7plus(commandLine); };
  RunContext run(platform, engine);
  Prepare(run);
  run.homeBbs = true;
  ASSERT_TRUE(run.debugLog.Open(platform, "C:\\KESTRUM\\servers\\receive\\Ostrel.log", FileMode::Append));

  EXPECT_EQ(QueueSevenPlusParts(run, "C:\\MY FILES\\TEST.ZIP", "TEST.ZIP", "All"), 12);
  EXPECT_EQ(QueueSevenPlusParts(run, "C:\\MY FILES\\TEST.ZIP", "TEST.ZIP", "12"), 1);
  run.debugLog.Close();
  const std::string file = "\"" + tree.Path("MY FILES/TEST.ZIP") + "\"";
  const std::string folder = tree.Path("KESTRUM/servers/receive/kesp_7ps.###") + "/";
  EXPECT_EQ(engine.commandLines, (std::vector<std::string>{"-y -Q -sb 1000 " + file + " " + folder,
                                                           "-y -Q -sb 1000 -r 12 " + file + " " + folder}));
  for (const std::string& ranIn : engine.folders)
    EXPECT_EQ(LowerAscii(ranIn), "c:\\kestrum\\servers\\receive\\kesp_7ps.###");
  EXPECT_EQ(platform.CurrentFolder(), "C:\\KESTRUM");
  EXPECT_EQ(Files("mail/send").size(), 13u);
  EXPECT_TRUE(NoTemporaryLeft());

  const std::string log = Lf(Read("servers/receive/Ostrel.log"));
  const std::string engineSaid = "7plus returned No errors detected.\n\n7+ Command line : " + engine.commandLines[0] +
                                 "\n\n7+ Returned \n";
  EXPECT_NE(log.find(engineSaid), std::string::npos) << log.substr(0, 600);
  EXPECT_NE(log.find("Encoding"), std::string::npos) << "the engine's report is logged";
  EXPECT_NE(log.find("Looking for Parts\n"), std::string::npos);
  EXPECT_NE(log.find("Deleting Tmp Directory\n"), std::string::npos);
}

// A part message that can't be written is removed and neither uses an id
// nor counts against the quota; the other parts still go, and the parts
// folder goes whatever failed.
TEST_F(QuotaAndPartsTest, PartsThatCantBeWrittenAreNotCounted) {
  tree.WriteFile("FILES/TEST.ZIP", BinaryBytes(kTwelveParts));
  // Each part message is written in the work folder (under the number of
  // its step, one a part) and then put in place under its scheduled name.
  const std::string third = "*\\mail\\send\\" + HexName(kNow + 180) + ".txt";
  const std::string thirdWritten = "*\\servers\\work\\*.s3";
  // A message that can't be written takes no id; one written whole with its
  // id that can't be put on the disk or in place leaves its id unused, since
  // the parts after it were written with the ids that follow.
  struct Case {
    const char* what;
    FaultyPlatform::Fault fault;
    int written;
    int ids;
  } cases[] = {
      {"parts folder can't be made", {Op::CreateFolder, "*kesp_7ps.###"}, 0, 0},
      {"no change into the parts folder", {Op::ChangeFolder, "*kesp_7ps.###"}, 0, 0},
      {"third message can't be created", {Op::Open, thirdWritten}, 11, 11},
      {"third message cut short", {Op::Write, thirdWritten}, 11, 11},
      {"third message not closed", {Op::Close, thirdWritten}, 11, 11},
      {"third message not on the disk", {Op::Sync, thirdWritten}, 11, 12},
      {"third message can't be put in place", {Op::Place, third}, 11, 12},
      {"fifth part can't be read for copying", {Op::Read, "*\\test.p05", 2}, 11, 11},
      {"no message can be created", {Op::Open, "*\\servers\\work\\*", 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSent();
    FaultyPlatform faulty(platform);
    faulty.Add(c.fault);
    RunContext run(faulty, *engineInUse);
    Prepare(run);
    run.homeBbs = true;
    EXPECT_EQ(QueueSevenPlusParts(run, kFile, "TEST.ZIP", "All"), c.written);
    EXPECT_FALSE(faulty.struck.empty()) << "the fault never struck";
    const std::vector<Message> sent = Sent();
    EXPECT_EQ(static_cast<int>(sent.size()), c.written);
    EXPECT_EQ(run.idsUsed, c.ids);
    EXPECT_EQ(run.partsAddedThisRun, c.written);
    for (const Message& message : sent) {
      const std::string text = Lf(message.text);
      EXPECT_NE(text.find(" stop_7+. ("), std::string::npos) << HexName(message.time) << " is not whole";
      EXPECT_EQ(text.back(), '\n') << HexName(message.time) << " is not whole";
    }
    EXPECT_TRUE(NoTemporaryLeft());
    EXPECT_EQ(platform.CurrentFolder(), "C:\\");
  }
}

TEST_F(QuotaAndPartsTest, StartOfRunRollsTheRecordOverToToday) {
  struct Case {
    const char* what;
    std::optional<std::string> before;  // send.bin's bytes; none: no file
    int sent;
    int waiting;
    bool sound = true;  // no trouble to tell the debug log
  } cases[] = {
      {"first run", std::nullopt, 0, 0},
      {"today's record stays", Record(1998, 5, 3, 3, 7), 3, 7},
      {"yesterday, 25 waiting: one day's allowance moves", Record(1998, 4, 3, 6, 25), 10, 15},
      {"yesterday, 4 waiting: all move", Record(1998, 4, 3, 9, 4), 4, 0},
      {"a week ago: still one day's allowance", Record(1998, 26, 2, 10, 25), 10, 15},
      {"a later date", Record(1998, 6, 3, 0, 25), 10, 15},
      {"today's day and month of another year", Record(1997, 5, 3, 2, 25), 10, 15},
      {"13 bytes: no record, a fresh day", Record(1998, 5, 3, 3, 7).substr(0, 13), 0, 0, false},
      {"a year at the largest limit still counts", Record(1998, 5, 3, 10, 3660), 10, 3660},
      {"2147483647 waiting: damaged, a fresh day", Record(1998, 5, 3, 0, 2147483647), 0, 0, false},
      {"20000 waiting: more than a year, damaged", Record(1998, 4, 3, 10, 20000), 0, 0, false},
      {"a negative count: damaged", Record(1998, 5, 3, -1, 0), 0, 0, false},
      {"1 MB of random bytes", BinaryBytes(1 << 20), 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Native("servers/receive/send.bin"));
    if (c.before) Write("servers/receive/send.bin", *c.before);
    RunContext run(platform, engine);
    Prepare(run);
    run.settings.dailyPartLimit = 10;
    QuotaStartOfRun(run);
    EXPECT_EQ(run.sentToday, c.sent);
    EXPECT_EQ(run.waitingParts, c.waiting);
    EXPECT_TRUE(Read("servers/receive/send.bin") == Record(1998, 5, 3, c.sent, c.waiting));
    EXPECT_EQ(run.quotaProblem.empty(), c.sound) << run.quotaProblem;
    EXPECT_TRUE(NoTemporaryLeft());
  }
  // The layout byte by byte: 1998 as 32 bits, day 5, month 3, 10 and 15.
  EXPECT_EQ(Record(1998, 5, 3, 10, 15), std::string("\xCE\x07\0\0\x05\x03\x0A\0\0\0\x0F\0\0\0", 14));
}

TEST_F(QuotaAndPartsTest, EndOfRunAddsThePartsOfTheRun) {
  const std::string earlier = Record(1998, 1, 1, 1, 1);
  struct Case {
    const char* what;
    int sent;
    int waiting;
    int added;
    bool homeBbs;
    LocalTime now;
    std::string after;
  } cases[] = {
      {"7 sent, 5 added: 3 fill the day, 2 wait", 7, 0, 5, false, {1998, 3, 5, 14, 7, 0}, Record(1998, 5, 3, 10, 2)},
      {"10 sent already: all 5 wait", 10, 3, 5, false, {1998, 3, 5, 14, 7, 0}, Record(1998, 5, 3, 10, 8)},
      {"under the limit", 2, 0, 2, false, {1998, 3, 5, 14, 7, 0}, Record(1998, 5, 3, 4, 0)},
      {"nothing added: written all the same", 0, 0, 0, false, {1998, 3, 5, 14, 7, 0}, Record(1998, 5, 3, 0, 0)},
      {"past midnight: the new day, no roll-over", 10, 0, 2, false, {1998, 3, 6, 0, 0, 30}, Record(1998, 6, 3, 10, 2)},
      {"home BBS: left as it was", 7, 0, 5, true, {1998, 3, 5, 14, 7, 0}, earlier},
      {"a year's parts waiting: no more are counted", 10, 3658, 5, false, {1998, 3, 5, 14, 7, 0},
       Record(1998, 5, 3, 10, 3660)},
      {"counts no start of run gives: no overflow", 10, 2147483647, 5, false, {1998, 3, 5, 14, 7, 0},
       Record(1998, 5, 3, 10, 3660)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("servers/receive/send.bin", earlier);
    platform.SetNow(c.now);
    RunContext run(platform, engine);
    Prepare(run);
    run.settings.dailyPartLimit = 10;
    run.sentToday = c.sent;
    run.waitingParts = c.waiting;
    run.partsAddedThisRun = c.added;
    run.homeBbs = c.homeBbs;
    QuotaEndOfRun(run);
    EXPECT_TRUE(Read("servers/receive/send.bin") == c.after);
  }
}

// Whatever send.bin holds, no part of a requested file is dated before the
// run, nor years ahead, and the record written back counts the parts.
TEST_F(QuotaAndPartsTest, DamagedCountsNeverDatePartsBeforeTheRun) {
  const std::string records[] = {Record(1998, 5, 3, 0, 2147483647), Record(1998, 5, 3, 2147483647, 0),
                                 Record(1998, 4, 3, 10, 20000), BinaryBytes(1 << 20)};
  for (const std::string& record : records) {
    ClearSent();
    Write("servers/receive/send.bin", record);
    RunOstrel(Receive("m.txt", "P\nN0CALL\nN1ABC\nN9XYZ.#NE\nFiles\n/REQFIL TOOL.ZIP\n") + " KR0041");
    const std::vector<Message> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);  // one part of 10000 bytes and the acknowledgement
    for (const Message& message : sent) {
      EXPECT_GT(message.time, kNow) << HexName(message.time);
      EXPECT_LT(message.time, kNow + kDay) << HexName(message.time);
    }
    EXPECT_EQ(Read("servers/receive/send.bin"), Record(1998, 5, 3, 1, 0));
  }
}

// A send.bin that can't be written keeps its old record and stops nothing;
// the debug log, opened after the start-of-run step, tells of both writes.
TEST_F(QuotaAndPartsTest, SendBinThatCantBeWrittenLeavesTheRunGoing) {
  EnableDebug();
  Write("servers/receive/send.bin", Record(1998, 4, 3, 6, 25));
  const std::string path = Receive("m.txt", "P\nN0CALL\nN1ABC\nN9XYZ.#NE\nHello\n/ack\n");
  FaultyPlatform faulty(platform);
  faulty.Add({Op::Write, "*send.bin", 0});  // its temporary name too
  RunOstrelDriver(faulty, engine, path + " KR0041");
  EXPECT_FALSE(faulty.struck.empty());
  EXPECT_EQ(RunReport(), "0 1");
  EXPECT_TRUE(Read("servers/receive/send.bin") == Record(1998, 4, 3, 6, 25));
  EXPECT_TRUE(NoTemporaryLeft());
  const std::string log = Lf(Read("servers/receive/Ostrel.log"));
  EXPECT_NE(log.find("Read 15 parts waiting to be sent\n10 parts sent today\n"
                     "Couldn't write C:\\KESTRUM\\servers\\receive\\send.bin at the start of the run: "
                     "it still holds its earlier record\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Couldn't write C:\\KESTRUM\\servers\\receive\\send.bin: the 0 parts queued in this run "
                     "are not counted\n"),
            std::string::npos)
      << log;
}

}  // namespace
