// Making a saved file durable, on both systems: a real file syncs, and a bad descriptor is an
// error the caller sees rather than a silent success.

#include <gtest/gtest.h>

#include <cstdio>

#include "file_sync.h"
#include "temp_dir.h"

namespace {

TEST(FileSync, AWrittenFileSyncsAndABadDescriptorIsAnError) {
    tessaly::test::TempDir dir;
    std::FILE* file = std::fopen(dir.file("saved").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_GE(std::fputs("whole", file), 0);
    ASSERT_EQ(std::fflush(file), 0);
    const int fd = fileno(file);
    EXPECT_EQ(native::syncFile(fd), 0);
    std::fclose(file);
    // Not a closed descriptor: the number may already belong to a file opened meanwhile.
    EXPECT_NE(native::syncFile(-1), 0) << "no descriptor at all";
    EXPECT_EQ(native::syncFolder(dir.path()), 0);
}

}  // namespace
