#include <gtest/gtest.h>

#include "src/engine.h"
#include "test_support.h"

namespace sevenplus_test {
namespace {

TEST(CommandLine, QuotedNamesKeepTheirBlanks) {
  EXPECT_EQ(sevenplus::SplitCommandLine("-y -Q \"a b.txt\" out/"),
            (std::vector<std::string>{"-y", "-Q", "a b.txt", "out/"}));
}

}  // namespace
}  // namespace sevenplus_test
