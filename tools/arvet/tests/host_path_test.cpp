/*
 * Checks that the base name follows the last backslash, slash or drive colon, and that a bare name
 * passes unchanged.
 */
#include "tools/arvet/host_path.h"

#include <gtest/gtest.h>

namespace {

TEST(HostBaseName, LastComponentOfAHostPath) {
  EXPECT_EQ(arvet::host_base_name(R"(C:\KESTRUM\7decode\TEST.ZIP)"), "TEST.ZIP");
  EXPECT_EQ(arvet::host_base_name("C:TEST.ZIP"), "TEST.ZIP");
  EXPECT_EQ(arvet::host_base_name("/srv/x/a.zip"), "a.zip");
  EXPECT_EQ(arvet::host_base_name("a.zip"), "a.zip");
}

}  // namespace
