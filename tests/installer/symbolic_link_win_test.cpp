/*
 * Tests a helper that makes a file symbolic link, checking that the success it reports matches
 * what is on disk afterwards. Each test gets its own temporary folder holding an Extensions folder
 * with a module file and an empty Plug-ins folder. Links go into Plug-ins and point at the module.
 * The cases cover a link that reads through to its target, an existing file that stays as it was,
 * and a missing parent folder.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "symbolic_link_native.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A symbolic link shows as a reparse point. A missing path gives INVALID_FILE_ATTRIBUTES and so
// counts as no link.
bool isLink(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

class SymbolicLink : public ::testing::Test {
protected:
    SymbolicLink() {
        fs::create_directories(root / "Extensions");
        fs::create_directories(root / "Plug-ins");
        // Reading through a link that was made must yield this word.
        std::ofstream(root / "Extensions" / "tessaly-2021.aip") << "module";
    }

    tessaly::test::TempDir dir;
    const fs::path root = fs::path(dir.path()).make_preferred();
};

// Wine reports success for CreateSymbolicLinkW without making a link; real Windows makes it
// when the process may. Either way the answer must match what is on disk afterwards.
TEST_F(SymbolicLink, ReportsSuccessOnlyWhenTheLinkIsThere) {
    const fs::path link = root / "Plug-ins" / "tessaly.aip";
    const fs::path target = root / "Extensions" / "tessaly-2021.aip";
    const bool made = createFileSymbolicLink(link.string(), target.string());
    EXPECT_EQ(made, isLink(link));
    if (made) {
        // Reading through the link returns the target's content only if the link really resolves.
        std::ifstream in(link);
        std::string content;
        in >> content;
        EXPECT_EQ(content, "module");
    }
}

TEST_F(SymbolicLink, LeavesWhatIsAlreadyThereAlone) {
    const fs::path link = root / "Plug-ins" / "tessaly.aip";
    // A regular file already sits where the link would go.
    std::ofstream(link) << "somebody's file";
    EXPECT_FALSE(
        createFileSymbolicLink(link.string(), (root / "Extensions" / "tessaly-2021.aip").string()));
    std::ifstream in(link);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "somebody's file");
    EXPECT_FALSE(isLink(link));
}

TEST_F(SymbolicLink, FailsWhereNoFolderIs) {
    EXPECT_FALSE(createFileSymbolicLink((root / "missing" / "tessaly.aip").string(),
                                        (root / "Extensions" / "tessaly-2021.aip").string()));
}

}  // namespace
