// The shared readers and writers on real files: settings, the host's small
// files, the message header, free names and the run report.
#include <gtest/gtest.h>

#include "common/decoded_file.h"
#include "common/free_name.h"
#include "common/host_environment.h"
#include "common/message_files.h"
#include "common/message_id.h"
#include "common/new_message.h"
#include "common/settings_reader.h"
#include "ostrel/state/ostrel_settings.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/temp_tree.h"
#include "tamsel/state/tamsel_flags.h"
#include "tests/station_fixture.h"

namespace {

class FilesTest : public ::testing::Test {
 protected:
  TextFile OpenText(const std::string& name, const std::string& content) {
    tree.WriteFile(name, Crlf(content));
    TextFile file;
    EXPECT_TRUE(file.Open(platform, "C:\\" + name, FileMode::Read));
    return file;
  }
  TempTree tree;
  FakePlatform platform{{{'C', tree.Root()}}};
};

TEST_F(FilesTest, SettingsReaderValues) {
  TextFile file = OpenText("a.ini",
                           "# size = 5\n\nsize=  42abc\npart = -3\n  # text = x\n"
                           "file = english.txt extra\nfile = english.txt extra\n"
                           "path = C:\\files\\\\\nname =\nname =\nlast = 1");
  EXPECT_EQ(ReadIntSetting(file), 42);
  EXPECT_EQ(ReadIntSetting(file), -3);
  std::string text;
  ReadTextSetting(file, text);
  EXPECT_EQ(text, "x");  // blanks before '#' make a setting line
  ReadTextSetting(file, text);
  EXPECT_EQ(text, "english.txt extra");
  ReadWordSetting(file, text);
  EXPECT_EQ(text, "english.txt");
  ReadTextSetting(file, text);
  EXPECT_EQ(text, "C:\\files\\");  // only one closing backslash goes
  ReadTextSetting(file, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(ReadIntSetting(file), 0);
  EXPECT_EQ(ReadIntSetting(file), 1);  // unterminated last line still read
  text = "kept";
  ReadTextSetting(file, text);
  EXPECT_EQ(text, "kept");  // end of file leaves the destination alone
  EXPECT_EQ(ReadIntSetting(file), 0);
}

TEST_F(FilesTest, SeekSectionMatchesWholeHeaderLines) {
  TextFile file = OpenText("b.ini", "[Lang]\nx = 1\n[SIZES] \ny = 2\n [SIZES]\nz = 3\n[SIZES]\nw = 4\n");
  ASSERT_TRUE(SeekSection(platform, file, "sizes"));
  EXPECT_EQ(ReadIntSetting(file), 4);
  ASSERT_TRUE(SeekSection(platform, file, "lang"));  // searches start from the top again
  EXPECT_EQ(ReadIntSetting(file), 1);
  EXPECT_EQ(ReadIntSetting(file), 0);  // reading on gives the next header line, no number
  EXPECT_TRUE(platform.messageBoxes.empty());
  EXPECT_FALSE(SeekSection(platform, file, "ignore"));
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].text, "Wrong Config File Version");
  EXPECT_EQ(platform.messageBoxes[0].caption, "Bad INI file");
  EXPECT_EQ(ReadIntSetting(file), 0);  // the file stays at its end
}

std::string Ini(const std::string& head, const std::string& sections) {
  return head + "\n[other]\nq = 9\n" + sections;
}

TEST_F(FilesTest, OstrelSettingsByPosition) {
  struct Case {
    std::string content;
    SettingsOutcome outcome;
    bool ack, debug;
    int limit;
    std::string language;
  } cases[] = {
      {Ini("v=18\nack=2\ndebug=2\no=1\na=1\nl=1\ns=1", "[SIZES]\n1\n=2\nd = 5\nm=4\n[lang]\nlang = english.txt  # main\n"),
       SettingsOutcome::Read, true, false, 5, "english.txt"},
      {Ini("# c\nv=18\nack=0\ndebug=1", "[sizes]\nt=1\np=2\nd=25\n[Lang]\nl=de.txt\n"), SettingsOutcome::Read,
       false, true, 10, "de.txt"},
      {Ini("v=18", "[sizes]\nt=1\np=2\nd=0\n[Lang]\nl=x\n"), SettingsOutcome::Read, false, false, 10, "x"},
      {Ini("v=18", "[sizes]\nt=1\np=2\nd=-1\n[Lang]\nl=x\n"), SettingsOutcome::Read, false, false, 10, "x"},
      {Ini("v=18", "[Lang]\nl=x\n"), SettingsOutcome::Read, false, false, 10, "x"},  // no sizes: box, limit 10
      {"v=17\n", SettingsOutcome::WrongVersion, false, false, 0, ""},
      {"v=19\n", SettingsOutcome::WrongVersion, false, false, 0, ""},
      {"version\n", SettingsOutcome::WrongVersion, false, false, 0, ""},
  };
  for (const Case& c : cases) {
    tree.WriteFile("servers/Ostrel.ini", Crlf(c.content));
    OstrelSettings settings;
    EXPECT_EQ(ReadOstrelSettings(platform, "C:\\servers", settings), c.outcome) << c.content;
    if (c.outcome != SettingsOutcome::Read) continue;
    EXPECT_EQ(settings.ackService, c.ack) << c.content;
    EXPECT_EQ(settings.debug, c.debug) << c.content;
    EXPECT_EQ(settings.dailyPartLimit, c.limit) << c.content;
    EXPECT_EQ(settings.languageFile, c.language) << c.content;
  }
  OstrelSettings none;
  tree.WriteFile("empty/x", "");
  EXPECT_EQ(ReadOstrelSettings(platform, "C:\\empty", none), SettingsOutcome::Missing);
}

// A text part size of 1 cut a 7 KB file into 6644 messages, all but the
// first hundred or so empty: a part is never smaller than a line.
TEST_F(FilesTest, TextPartSizeIsAtLeastOneLine) {
  const struct {
    const char* value;
    int partSize;
  } cases[] = {{"1", 100}, {"99", 100}, {"100", 100}, {"5000", 5000}, {"0", 0}, {"-5", -5}};
  for (const auto& c : cases) {
    tree.WriteFile("servers/Ostrel.ini", Crlf(Ini("v=18", std::string("[sizes]\nt=") + c.value + "\n")));
    OstrelSettings settings;
    ASSERT_EQ(ReadOstrelSettings(platform, "C:\\servers", settings), SettingsOutcome::Read);
    EXPECT_EQ(settings.textPartSize, c.partSize) << c.value;
  }
}

TEST_F(FilesTest, OwnCallAndBbsFallback) {
  struct Case {
    std::string personal;  // written as it stands, no line-end conversion
    std::string bbsTxt;    // empty: no BBS.TXT
    std::string call;
    std::vector<std::string> bbs;
  } cases[] = {
      {"$MYCALL = N0CALL-7\r\n", "", "N0CALL", {}},
      {"x\r\n$MYCALL=N0CALL", "", "N0CALL", {}},  // unterminated last line keeps its last letter
      {"$MYCALL = n0call\r\n$BBS = N0BBS\r\n", "", "n0call", {"N0BBS"}},
      {"$BBS = N0BBS\r\n$MYCALL = N0CALL\r\n", "", "N0CALL", {}},  // $BBS before $MYCALL is not seen
      {"$MYCALL = N0CALL\r\n$BBS = N0BBS-1\r\n", "K1BBS\r\n", "N0CALL", {"K1BBS"}},
      {"$MYCALL = N0CALL\r\n$BBS = N0BBS\r\n", "K1BBS", "N0CALL", {"K1BBS"}},  // taken without a line end
      {"nothing here\r\n", "", "", {}},
  };
  for (const Case& c : cases) {
    tree.WriteFile("K/PERSONAL.TXT", c.personal);
    if (c.bbsTxt.empty())
      std::remove(tree.Path("K/srv/BBS.TXT").c_str());
    else
      tree.WriteFile("K/srv/BBS.TXT", c.bbsTxt);
    std::vector<std::string> bbs = ReadLocalBbsList(platform, "C:\\K\\srv");
    EXPECT_EQ(ReadOwnCall(platform, "C:\\K", &bbs), c.call) << c.personal;
    EXPECT_EQ(bbs, c.bbs) << c.personal;
  }
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += "BBS" + std::to_string(i) + "\r\n";
  tree.WriteFile("K/srv/BBS.TXT", fifteen + "\r\n");
  std::vector<std::string> list = ReadLocalBbsList(platform, "C:\\K\\srv");
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list.back(), "BBS11");
}

TEST_F(FilesTest, MailFoldersFollowTheUserFile) {
  HostEnvironment env;
  env.hostRoot = "C:\\K";
  env.userSuffix = ReadUserSuffix(platform, env.hostRoot);
  FormMailFolders(env, SendFolder::Shared);
  EXPECT_EQ(env.receiveFolder, "C:\\K\\mail\\receive\\");
  EXPECT_EQ(env.sendFolder, "C:\\K\\mail\\send\\");
  tree.WriteFile("K/user", "\\N0CALL\r\nother\r\n");
  env.userSuffix = ReadUserSuffix(platform, env.hostRoot);
  FormMailFolders(env, SendFolder::Shared);
  EXPECT_EQ(env.receiveFolder, "C:\\K\\mail\\receive\\N0CALL\\");
  EXPECT_EQ(env.sendFolder, "C:\\K\\mail\\send\\");
  FormMailFolders(env, SendFolder::UsersOwn);
  EXPECT_EQ(env.sendFolder, "C:\\K\\mail\\send\\N0CALL\\");
  EXPECT_EQ(env.extractFolder, "C:\\K\\7extract");
}

TEST_F(FilesTest, TamselFlagsAndHumanMode) {
  TamselFlags defaults = ReadTamselFlags(platform, "C:\\bulls");
  EXPECT_FALSE(defaults.debug);
  EXPECT_TRUE(defaults.overwriteDecoded);
  tree.WriteFile("bulls/Tamsel.ini", "debug=1\r\n# keep=1\r\noverwrite 0\r\n");
  TamselFlags flags = ReadTamselFlags(platform, "C:\\bulls");
  EXPECT_TRUE(flags.debug);
  EXPECT_TRUE(flags.keepBulletin);  // no comment skipping: the second line counts as it is
  EXPECT_FALSE(flags.overwriteDecoded);  // no '=' holds no number
  HostEnvironment env;
  env.hostRoot = "C:\\K";
  for (const char* value : {"true", "TRUE"}) {
    tree.WriteFile("K/packet.ini", std::string("[Terminal]\r\nHUMAN_MODE=") + value + "\r\n");
    ReadHumanMode(platform, env);
    EXPECT_EQ(env.humanMode, std::string(value) == "TRUE");
  }
}

TEST_F(FilesTest, MessageHeaderFields) {
  std::string longLine(120, 'a');
  TextFile message = OpenText("m.txt", "P\nN0CALL\nN1ABC\nN0BBSX.#12.ABC.XY\n" + longLine + "\nbody\n");
  MessageHeader header;
  ReadMessageHeader(message, header);
  EXPECT_EQ(header.to, "N0CALL");
  EXPECT_EQ(header.fromBbs, "N0BBSX.#12.ABC.XY");
  EXPECT_EQ(header.subject, std::string(99, 'a'));  // a piece without line end keeps all it holds
  std::string rest;
  message.ReadLine(rest);
  EXPECT_EQ(rest, std::string(21, 'a') + "\n");

  TextFile shortOne = OpenText("s.txt", "P\nN0CALL\nN1ABC");
  MessageHeader partial;
  ReadMessageHeader(shortOne, partial);
  EXPECT_EQ(partial.from, "N1ABC");  // unterminated: no real character lost
  EXPECT_EQ(partial.fromBbs, "");
}

TEST_F(FilesTest, FreeNameForms) {
  LinkedSevenPlusEngine engine;
  ServerRun run(platform, engine);
  platform.SetNow({1998, 3, 5, 14, 7, 0});
  const HexTime now = 573574020;
  const std::string folder = "C:\\out\\";
  tree.MakeFolder("out");
  auto take = [&](NameForm form, NameExtensions tested = NameExtensions::Txt) {
    FreeName name = FindFreeName(run, folder, form, tested);
    tree.WriteFile("out/" + HexName(name.value) + ".txt", "x");
    EXPECT_EQ(run.lastUsedHexTime, name.value);
    return name.value;
  };
  EXPECT_EQ(take(NameForm::SingleStep), now);
  EXPECT_EQ(take(NameForm::SingleStep), now + 1);
  EXPECT_EQ(take(NameForm::SixtyStep), now + 60);  // now is taken: 60 on
  EXPECT_EQ(take(NameForm::SixtyStep), now + 120);
  EXPECT_EQ(take(NameForm::AfterLast), now + 121);
  run.lastUsedHexTime = 1000;
  EXPECT_EQ(take(NameForm::SixtyAfterLast), 1060u);  // the clock is not read
  // The pair: an existing .srv takes the value even without its .txt.
  run.lastUsedHexTime = 0;
  tree.WriteFile("out/" + HexName(now + 2) + ".srv", "x");
  FreeName paired = FindFreeName(run, folder, NameForm::AfterLast, NameExtensions::SrvThenTxt, ".srv");
  EXPECT_EQ(paired.value, now + 3);  // now+2 has only a .srv, yet it is taken
  EXPECT_EQ(paired.path, folder + HexName(now + 3) + ".srv");
}

// A run that writes many messages does not walk past all of them again for
// each new one, and chooses the names a plain search chooses.
TEST_F(FilesTest, FreeNameSearchSkipsWhatTheRunKnowsIsTaken) {
  class CountingPlatform : public FakePlatform {
   public:
    using FakePlatform::FakePlatform;
    bool Exists(const std::string& path) override {
      ++probes;
      if (path == hidden) {  // another program creates it right after we look
        hidden.clear();
        return false;
      }
      return FakePlatform::Exists(path);
    }
    int probes = 0;
    std::string hidden;
  };
  CountingPlatform counting{{{'C', tree.Root()}}};
  counting.SetNow({1998, 3, 5, 14, 7, 0});
  const HexTime now = 573574020;
  tree.MakeFolder("out");
  for (HexTime i = 0; i < 5; ++i) tree.WriteFile("out/" + HexName(now + 60 * i) + ".txt", "the host's");
  LinkedSevenPlusEngine engine;
  ServerRun run(counting, engine);
  tree.MakeFolder("work");
  run.record.UseFolder(counting, "C:\\work");
  constexpr int kMessages = 300;
  for (int i = 0; i < kMessages; ++i) {
    NewMessage message;
    ASSERT_TRUE(message.Create(run, "C:\\out\\", NameForm::SixtyStep));
    message.Write("x");
    ASSERT_TRUE(message.Finish());
    ASSERT_EQ(message.Name().value, now + 300 + 60 * static_cast<HexTime>(i)) << i;
  }
  // A walk past every earlier name would ask about 45 000 times.
  EXPECT_LT(counting.probes, 3 * kMessages);
  // A name another program takes between the search and the creation is
  // passed over, not written into.
  const std::string theirs = HexName(now + 60 * (kMessages + 5)) + ".txt";
  tree.WriteFile("out/" + theirs, "another program's");
  counting.hidden = "C:\\out\\" + theirs;
  NewMessage late;
  ASSERT_TRUE(late.Create(run, "C:\\out\\", NameForm::SixtyStep));
  ASSERT_TRUE(late.Finish());
  EXPECT_EQ(late.Name().value, now + 60 * (kMessages + 6));
  EXPECT_EQ(tree.ReadFile("out/" + theirs), "another program's");
  EXPECT_TRUE(counting.hidden.empty()) << "the search never looked at the name taken meanwhile";
}

// A decoded name may hold commas and apostrophes: it ends at the "', "
// before the byte count, also on a line longer than one read.
TEST_F(FilesTest, SuccessLineNameEndsBeforeTheByteCount) {
  const std::string sixtyOne = "_A very long report, final draft of the station's logbook.pdf";
  const std::pair<std::string, std::string> rows[] = {
      {"Decoding successful! 'Report, final draft.pdf', 4 bytes.", "Report, final draft.pdf"},
      {"Decoding successful! 'it's,x.txt', 4 bytes.", "it's,x.txt"},
      {"Decoding successful! '" + sixtyOne + "', 7980000 bytes.", sixtyOne},
      {"Decoding successful! 'a.txt' 4 bytes.", ""},  // no end of the name: nothing named
  };
  for (const auto& [line, name] : rows) {
    SCOPED_TRACE(line);
    tree.WriteFile("7plus.out", Crlf("Decoding...\n" + line + "\n"));
    const auto found = FindSuccessName(platform, "C:\\7plus.out", "Decoding successful!");
    EXPECT_EQ(found.value_or(""), name);
  }
}

// The report is true at every instant: brought up to date whole after
// every record, and a run that finishes what a killed one began counts on
// from what the host already read of that one.
TEST_F(FilesTest, RunReportAndItsFailureBox) {
  LinkedSevenPlusEngine engine;
  ServerRun run(platform, engine);
  tree.MakeFolder("srv");
  run.reportPath = "C:\\srv\\Ostrel.rep";
  run.reportFailure = "Cant open file servers\\receive\\Ostrel.rep";
  run.bid = "KR0041";
  CountNote(run);
  EXPECT_EQ(tree.ReadFile("srv/Ostrel.rep"), "1\r\n0\r\n");
  IncBid(run);
  EXPECT_EQ(tree.ReadFile("srv/Ostrel.rep"), "1\r\n1\r\n");
  IncBid(run);
  EXPECT_EQ(run.bid, "KR0043");
  WriteRunReport(run);
  EXPECT_EQ(tree.ReadFile("srv/Ostrel.rep"), "1\r\n2\r\n");
  EXPECT_TRUE(tree.List("srv") == std::vector<std::string>{"Ostrel.rep"});

  ServerRun rerun(platform, engine);
  rerun.reportPath = run.reportPath;
  rerun.notesReportedBefore = 1;  // the host read "1 1" of the killed run,
  rerun.idsReportedBefore = 1;    // which had placed a second message
  CountNote(rerun);
  IncBid(rerun);
  IncBid(rerun);
  EXPECT_EQ(tree.ReadFile("srv/Ostrel.rep"), "0\r\n1\r\n");

  ServerRun lost(platform, engine);
  lost.reportPath = "C:\\missing\\Ostrel.rep";
  WriteRunReport(lost);
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0].caption, "Bad File");
}

}  // namespace
