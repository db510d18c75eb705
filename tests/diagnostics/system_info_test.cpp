#include "system_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace toolbox {
namespace {

using ::testing::AnyOf;
using ::testing::Eq;

TEST(SystemInfo, DescribesThisSystemsReleaseAndWordSize) {
    const SystemRelease system = system_release();
    EXPECT_EQ(system.name, SYSTEM_NAME);
    EXPECT_NE(system.release, "???");
    EXPECT_FALSE(system.release.empty());
    // Every machine this is built for is a 64-bit one.
    EXPECT_EQ(system.word_size, 64);
    EXPECT_EQ(system_description(), system.name + " " + system.release + " (" +
                                        std::to_string(system.word_size) + " bit)");
}

}  // namespace
}  // namespace toolbox
