// Runs every case folder of tests/vectors through Do_7plus and compares the
// result with what the reference program did, byte for byte.
//
// A few rows record faults of the reference program that this engine
// mends; those rows expect the sound behaviour instead (see Mended()).
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "src/codec.h"
#include "test_support.h"

namespace sevenplus_test {
namespace {

struct Case {
  std::string name;
  fs::path dir;
  std::string cwd = ".";
  std::string cmdline;
  int exit = -1;
  std::vector<std::string> mkdirs;
  std::map<std::string, std::string> mtimeIn, mtimeOut;
  std::set<std::string> deleted;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Case LoadCase(const fs::path& dir) {
  Case c;
  c.name = dir.filename().string();
  c.dir = dir;
  std::istringstream in(ReadAll(dir / "case.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "cwd") c.cwd = value;
    else if (key == "cmdline") c.cmdline = value;
    else if (key == "exit") c.exit = std::stoi(value);
    else if (key == "mkdir") c.mkdirs.push_back(value);
    else if (key == "deleted") c.deleted.insert(value);
    else if (key.rfind("mtime input/", 0) == 0) c.mtimeIn[key.substr(12)] = value;
    else if (key.rfind("mtime output/", 0) == 0) c.mtimeOut[key.substr(13)] = value;
  }
  return c;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const auto& e : fs::directory_iterator(SEVENPLUS_VECTORS_DIR))
    if (e.is_directory() && fs::exists(e.path() / "case.txt")) cases.push_back(LoadCase(e.path()));
  std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
  return cases;
}

fs::path Vectors() { return fs::path(SEVENPLUS_VECTORS_DIR); }

// What a case must leave behind.
struct Expected {
  int exit = 0;
  std::set<std::string> deleted;
  // Files created or changed, each with a check of its content.
  std::map<std::string, std::function<void(const fs::path&)>> outputs;
  std::map<std::string, std::string> mtimeOut;
  std::multiset<std::string> successLines;
};

std::function<void(const fs::path&)> SameAs(const fs::path& expected) {
  return [expected](const fs::path& actual) {
    EXPECT_TRUE(ReadAll(actual) == ReadAll(expected)) << actual << " differs from " << expected;
  };
}

// Decodes a part file we wrote in a folder of its own and compares the
// result with the file that was encoded.
std::function<void(const fs::path&)> DecodesTo(const fs::path& original, const std::string& base) {
  return [original, base](const fs::path& part) {
    TempDir t;
    fs::copy_file(part, t.path() / part.filename());
    EXPECT_EQ(RunIn(t.path(), "-k -Q " + base), 0);
    EXPECT_TRUE(ReadAll(t.path() / original.filename()) == ReadAll(original)) << "round trip of " << part;
  };
}

Expected FromVector(const Case& c) {
  Expected e;
  e.exit = c.exit;
  e.deleted = c.deleted;
  for (const std::string& rel : FilesBelow(c.dir / "output")) {
    if (fs::path(rel).filename() == "7plus.out") {
      e.successLines = SuccessLines(ReadAll(c.dir / "output" / rel));
      e.outputs[rel] = [](const fs::path&) {};
    } else {
      e.outputs[rel] = SameAs(c.dir / "output" / rel);
    }
  }
  e.mtimeOut = c.mtimeOut;
  return e;
}

// Rows where the vector records a fault of the reference program that
// this engine mends. Returns true and fills `e` for those rows.
bool Mended(const Case& c, Expected& e) {
  auto report = [](const std::string& rel) {
    return std::make_pair(rel, std::function<void(const fs::path&)>([](const fs::path&) {}));
  };
  if (c.name == "bug-base-name-file-exists") {
    // The received notes.7pl is decoded; the file 'notes' is left alone.
    e.exit = 0;
    e.deleted = {"notes.7pl"};
    e.outputs = {report("7plus.out"), {"notes.txt", SameAs(Vectors() / "decode-text-single/output/notes.txt")}};
    e.mtimeOut = {{"notes.txt", "2023-03-14 15:09:26"}};
    e.successLines = {"Decoding successful! 'notes.txt', 300 bytes."};
    return true;
  }
  if (c.name == "bug-sb-0-one-byte" || c.name == "fail-encode-sb-0") {
    // -sb 0 gives the default part size: the file fits in one sound part.
    bool one = c.name == "bug-sb-0-one-byte";
    std::string part = one ? "out/one.7pl" : "parts/small3.7pl";
    fs::path original = c.dir / "input" / (one ? "one.bin" : "small3.bin");
    e.exit = 0;
    e.outputs = {report("7plus.out"), {part, DecodesTo(original, one ? "one" : "small3")}};
    return true;
  }
  if (c.name == "bug-makecor-long-name") {
    // The report line is read whole: the original is found and part 1,
    // line 2 is sent.
    e.exit = 0;
    fs::path original = c.dir / "input/src/Station log book for the whole year 2025 (final).zip";
    e.outputs = {report("src/7plus.out"), {"src/station_.cor", [original](const fs::path& cor) {
                   std::string text = ReadAll(cor), data = ReadAll(original);
                   std::size_t at = text.find("\n P01:\n L002:\n");
                   ASSERT_NE(at, std::string::npos) << text;
                   EXPECT_NE(text.find("7PLUS correction: STATION_.ZIP 900 00F [52C74125]\n"), std::string::npos);
                   std::string code = text.substr(at + 14, 69);
                   unsigned line = 99;
                   ASSERT_TRUE(sevenplus::CheckCodeLine(code, &line));
                   EXPECT_EQ(line, 2u);
                   unsigned char bytes[62];
                   sevenplus::DecodeCodeLine(code, bytes);
                   EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 62), data.substr(124, 62));
                 }}};
    return true;
  }
  return false;
}

class VectorCase : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { UseUtc(); }
};

TEST_P(VectorCase, MatchesReference) {
  const Case& c = GetParam();
  Expected e;
  if (!Mended(c, e)) e = FromVector(c);

  TempDir tmp;
  const fs::path root = tmp.path() / "tree";
  fs::create_directories(root);
  if (fs::exists(c.dir / "input")) fs::copy(c.dir / "input", root, fs::copy_options::recursive);
  for (const auto& f : FilesBelow(root))
    fs::permissions(root / f, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  for (const std::string& d : c.mkdirs) fs::create_directories(root / d);
  for (const auto& [rel, when] : c.mtimeIn) SetMtime(root / rel, ParseUtc(when));
  std::map<std::string, std::string> before;
  for (const auto& f : FilesBelow(root)) before[f] = ReadAll(root / f);

  EXPECT_EQ(RunIn(root / c.cwd, c.cmdline), e.exit) << c.cmdline;

  std::set<std::string> want;
  for (const auto& [f, content] : before)
    if (!e.deleted.count(f)) want.insert(f);
  for (const auto& [f, check] : e.outputs) want.insert(f);
  EXPECT_EQ(FilesBelow(root), want);

  for (const auto& [f, content] : before)
    if (!e.deleted.count(f) && !e.outputs.count(f) && fs::exists(root / f)) {
      EXPECT_TRUE(ReadAll(root / f) == content) << f << " was changed";
    }
  for (const auto& [f, check] : e.outputs) {
    if (!fs::exists(root / f)) continue;
    SCOPED_TRACE(f);
    check(root / f);
    if (fs::path(f).filename() == "7plus.out") {
      EXPECT_EQ(SuccessLines(ReadAll(root / f)), e.successLines);
    }
  }
  for (const auto& [f, when] : e.mtimeOut)
    if (fs::exists(root / f)) {
      EXPECT_EQ(Mtime(root / f), ParseUtc(when)) << "time of " << f;
    }
}

std::string RowName(const ::testing::TestParamInfo<Case>& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Vectors, VectorCase, ::testing::ValuesIn(AllCases()), RowName);

}  // namespace
}  // namespace sevenplus_test
