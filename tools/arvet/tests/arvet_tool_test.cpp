// Runs the built arvet on archives made here and reads back arvet.rep.
#include <gtest/gtest.h>
#include <zip.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/host_paths.h"

// Passed to posix_spawn so the child sees KESTRUM_DRIVES as each test has set it with setenv.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// An entry named with a trailing '/' becomes a folder entry and its content is ignored.
struct Entry {
  std::string name;
  std::string content;
  bool stored = false;  // kept uncompressed, so compressed size == size
};

// Local time 2024-05-06 07:08:10 (tm_mon counts from 0, so 4 is May); tm_isdst -1 lets mktime pick
// daylight saving, so the tool's localtime_r gives the same wall-clock time back. The even second
// fits the two-second step of ZIP's DOS time fields.
std::time_t sample_time() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 4;
  t.tm_mday = 6;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 10;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// The ASSERTs here return only from this helper, so a broken archive makes the calling test fail
// on its later checks rather than stop at once.
void make_zip(const fs::path& path, const std::vector<Entry>& entries) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr) << "libzip error " << error;
  for (const Entry& e : entries) {
    zip_int64_t index = -1;
    if (e.name.back() == '/') {
      index = zip_dir_add(zip, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // With 0 for freep libzip does not own the buffer; it is read at zip_close, while entries
      // and so each content string are still alive.
      zip_source_t* source = zip_source_buffer(zip, e.content.data(), e.content.size(), 0);
      ASSERT_NE(source, nullptr);
      index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      ASSERT_GE(index, 0) << zip_strerror(zip);
      if (e.stored) {
        ASSERT_EQ(zip_set_file_compression(zip, index, ZIP_CM_STORE, 0), 0);
      }
    }
    ASSERT_GE(index, 0) << zip_strerror(zip);
    // Every entry, folders included, gets the same time, which the expected report lines rely on.
    ASSERT_EQ(zip_file_set_mtime(zip, index, sample_time(), 0), 0);
  }
  ASSERT_EQ(zip_close(zip), 0);
}

// Compressed size as the archive records it; deflate output is libzip's business.
std::uint64_t compressed_size(const fs::path& path, const char* name) {
  // Returns UINT64_MAX when the archive or member can't be read, so the caller's ASSERT_LT fails.
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  zip_stat_t st;
  zip_stat_init(&st);
  const bool ok = zip != nullptr && zip_stat(zip, name, 0, &st) == 0;
  if (zip) zip_discard(zip);
  return ok ? st.comp_size : UINT64_MAX;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Splits on CR LF; a bare CR or LF, or an unterminated last line, fails the test.
std::vector<std::string> report_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t crlf = text.find("\r\n", start);
    if (crlf == std::string::npos) {
      ADD_FAILURE() << "report does not end in CR LF";
      break;
    }
    lines.push_back(text.substr(start, crlf - start));
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << "bare CR or LF";
    start = crlf + 2;
  }
  return lines;
}

class ArvetTool : public ::testing::Test {
 protected:
  // The drive map sends C: to a fresh root, so host paths like C:\KESTRUM\servers\receive land in
  // root_/kestrum/servers/receive; the tests rely on that lookup reaching the lower-case folders.
  void SetUp() override {
    char pattern[] = "/tmp/arvet_tool_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "kestrum" / "7decode");
    fs::create_directories(root_ / "kestrum" / "servers" / "receive");
    decode_ = root_ / "kestrum" / "7decode";
    receive_ = root_ / "kestrum" / "servers" / "receive";
    setenv("KESTRUM_DRIVES", ("C=" + root_.string()).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KESTRUM_DRIVES");
    fs::remove_all(root_);
  }

  // Starts the tool the way the servers do: an argument list, no shell.
  static int run(const std::string& archive, const std::string& folder) {
    std::vector<std::string> args = {ARVET_EXE, archive, folder};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, ARVET_EXE, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  std::vector<std::string> report() const { return report_lines(read_file(receive_ / "arvet.rep")); }

  fs::path root_, decode_, receive_;
};

// The receive_ folder spelled as a server writes it.
const char* const kReceive = R"(C:\KESTRUM\servers\receive)";

// Three entries but two members: the docs/ folder entry is left out. The stored hello.txt shows
// 5,5; the deflated size of big.txt is read back from the archive rather than predicted.
TEST_F(ArvetTool, ListsMembersWithSizesDateAndTime) {
  const fs::path archive = decode_ / "test.zip";
  make_zip(archive, {{"docs/", "", false},
                     {"hello.txt", "hello", true},
                     {"docs/big.txt", std::string(10000, 'a'), false}});

  // The servers spell the name in capitals; the file is stored in lower case.
  ASSERT_EQ(run(R"(C:\KESTRUM\7decode\TEST.ZIP)", kReceive), 0);

  const std::uint64_t big_compressed = compressed_size(archive, "docs/big.txt");
  ASSERT_LT(big_compressed, 10000u);
  const std::vector<std::string> lines = report();
  const std::vector<std::string> expected = {
      "OK 2 members in TEST.ZIP",
      "hello.txt,2024-05-06,07:08:10,5,5,",
      "docs/big.txt,2024-05-06,07:08:10," + std::to_string(big_compressed) + ",10000,",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(fs::exists(receive_ / "arvet.rep.tmp"));
}

// The 50-byte name keeps its first 31 bytes, and the comma count checks that no field was merged
// or split.
TEST_F(ArvetTool, LongNamesAreCutTo31Characters) {
  const std::string long_name = "a-rather-long-folder-name/and-a-long-file-name.txt";
  make_zip(decode_ / "long.zip", {{long_name, "x", true}});

  ASSERT_EQ(run((decode_ / "long.zip").string(), receive_.string()), 0);

  const std::vector<std::string> lines = report();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], long_name.substr(0, 31) + ",2024-05-06,07:08:10,1,1,");
  EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 5);
}

// Each name must give a nonzero exit and a report of one ERROR line: plain text, a zero-byte file,
// an archive cut to 3000 bytes, a file that isn't there, and an empty name, which leaves only the
// 7decode folder path.
TEST_F(ArvetTool, UnreadableArchivesGiveOnlyAnErrorStatusLine) {
  std::ofstream(decode_ / "notes.zip") << "this is plain text, not an archive\r\n";
  std::ofstream(decode_ / "empty.zip");
  make_zip(decode_ / "cut.zip", {{"a.txt", std::string(5000, 'q'), true}});
  fs::resize_file(decode_ / "cut.zip", 3000);

  for (const char* name : {"NOTES.ZIP", "EMPTY.ZIP", "CUT.ZIP", "MISSING.ZIP", ""}) {
    // A report from an earlier archive must be replaced, not left standing.
    std::ofstream(receive_ / "arvet.rep") << "OK 1 member in OLD.ZIP\r\nold.txt,2024-01-01,00:00:00,1,1,\r\n";

    EXPECT_NE(run(std::string(R"(C:\KESTRUM\7decode\)") + name, kReceive), 0) << name;

    const std::vector<std::string> lines = report();
    ASSERT_EQ(lines.size(), 1u) << name;
    EXPECT_EQ(lines[0].rfind("ERROR ", 0), 0u) << name << ": " << lines[0];
  }
}

// Three report folders that fail in different ways: missing, on an unmapped drive letter, and a
// plain file; afterwards receive_ must still be empty and no folder may have been created.
TEST_F(ArvetTool, WritesNothingWithoutAnExistingReportFolder) {
  make_zip(decode_ / "test.zip", {{"a.txt", "a", true}});
  const std::string archive = R"(C:\KESTRUM\7decode\TEST.ZIP)";

  EXPECT_NE(run(archive, R"(C:\KESTRUM\servers\nowhere)"), 0);
  EXPECT_NE(run(archive, R"(Q:\KESTRUM\servers\receive)"), 0);  // unmapped drive
  std::ofstream(root_ / "plainfile");
  EXPECT_NE(run(archive, R"(C:\plainfile)"), 0);

  EXPECT_TRUE(fs::is_empty(receive_));
  EXPECT_FALSE(fs::exists(root_ / "kestrum" / "servers" / "nowhere"));
}

// The checker reads KESTRUM_DRIVES with the servers' own code, so a map the
// servers take is one it takes too: blanks, a second entry after "; ", and
// a letter given twice (the first folder counts, and both say so).
TEST_F(ArvetTool, ReadsTheDriveMapAsTheServersDo) {
  // Each map must let the tool list the archive and must give the servers' parser the root for C;
  // the last map checks that the first of two C entries wins.
  make_zip(decode_ / "test.zip", {{"a.txt", "a", true}});
  fs::create_directories(root_ / "other");
  const std::string root = root_.string(), other = (root_ / "other").string();
  for (const std::string& map : {"C = " + root, "D=" + other + "; C=" + root, "C=" + root + ";C=" + other}) {
    setenv("KESTRUM_DRIVES", map.c_str(), 1);
    fs::remove(receive_ / "arvet.rep");
    EXPECT_EQ(run(R"(C:\KESTRUM\7decode\TEST.ZIP)", kReceive), 0) << map;
    EXPECT_EQ(report().size(), 2u) << map;
    HostPaths::DriveMap servers = HostPaths::ParseDriveMap(map);
    EXPECT_EQ(servers.at('C'), root) << map;
  }
  std::vector<std::string> problems;
  // The repeated C and the stray "junk" entry give one problem each.
  HostPaths::ParseDriveMap("C=" + root + ";C=" + other + ";junk", &problems);
  EXPECT_EQ(problems.size(), 2u);
}

}  // namespace
