// Opening the installer child's input files, on both systems: only a regular file is read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "input_file.h"
#include "temp_dir.h"

namespace {

using tessaly::test::TempDir;

TEST(InputFile, ARegularFileIsReadWhole) {
    TempDir dir;
    // More than one read's worth, with a zero byte in it.
    std::string written(40000, 'p');
    written[20000] = '\0';
    std::ofstream(dir.file("plan"), std::ios::binary) << written;

    InputFile file(dir.file("plan"));
    std::string read;
    ASSERT_EQ(file.state(), InputFile::State::Open) << file.refusal();
    ASSERT_TRUE(file.readAll(read));
    EXPECT_EQ(read, written);
    EXPECT_EQ(file.refusal(), "");
}

TEST(InputFile, NothingThereIsMissingAndAFolderIsRefused) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    std::string read;

    InputFile missing(dir.file("missing"));
    EXPECT_EQ(missing.state(), InputFile::State::Missing);
    EXPECT_FALSE(missing.readAll(read));

    InputFile folder(dir.file("folder"));
    EXPECT_EQ(folder.state(), InputFile::State::Refused);
    EXPECT_NE(folder.refusal(), "");
    EXPECT_FALSE(folder.readAll(read));
    EXPECT_EQ(read, "");
}

}  // namespace
