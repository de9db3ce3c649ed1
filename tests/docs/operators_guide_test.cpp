// The operator's guide ships for Windows stations as plain text: every line
// ends in CR LF (Notepad of older systems shows a lone LF as no line end at
// all), and it holds plain ASCII only. It names the release it ships with.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "release_version.h"

TEST(OperatorsGuide, PlainAsciiWithCrLfLineEnds) {
  std::ifstream in(KESTRUM_SOURCE_DIR "/docs/operators-guide.txt", std::ios::binary);
  ASSERT_TRUE(in) << "docs/operators-guide.txt is missing";
  const std::string text(std::istreambuf_iterator<char>(in), {});
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a CR without LF on line " << line;
    } else if (c == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "an LF without CR on line " << line;
      ++line;
    } else {
      EXPECT_TRUE(c >= 32 && c < 127) << "byte " << static_cast<int>(c) << " on line " << line;
    }
  }
}

TEST(OperatorsGuide, NamesTheReleaseItShipsWith) {
  std::ifstream in(KESTRUM_SOURCE_DIR "/docs/operators-guide.txt", std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(text.find("the release's version (" KESTRUM_RELEASE_VERSION " for this guide)"), std::string::npos)
      << "the guide's section 1 names another release than CMakeLists.txt's project()";
}
