// The log file and its folder under the Windows temporary folder, which each test points at a
// fresh folder of its own through TMP.
#include <windows.h>

#include <aclapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "log_file.h"
#include "native_text.h"
#include "scoped_variable.h"
#include "temp_dir.h"
#include "user_security_win.h"

namespace toolbox {
namespace {

namespace fs = std::filesystem;

class LogFolder : public ::testing::Test {
protected:
    // Reads in binary mode so the \r\n line ends the test checks for reach the comparison
    // untranslated.
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The variables are restored before the folder goes: the next test's folder is made under
    // the system's temporary folder, not this one.
    tessaly::test::TempDir dir;
    // make_preferred turns the separators into backslashes, so the path compares equal to what
    // temporary_folder() returns.
    const fs::path root = fs::path(dir.path()).make_preferred();
    tessaly::test::ScopedVariable tmp{"TMP", root.string().c_str()};
    tessaly::test::ScopedVariable temp{"TEMP", root.string().c_str()};
};

TEST_F(LogFolder, IsTheTemporaryFolderWithoutItsTrailingSeparator) {
    EXPECT_EQ(fs::path(temporary_folder()), root);
    EXPECT_NE(temporary_folder().back(), '\\');
}

// The first log is closed at the end of the block. Reopening the same file must truncate it rather
// than append. Writes turn each lone \n into \r\n and leave an existing \r\n alone:
// "second\nrun\r\n" becomes "second\r\nrun\r\n".
TEST_F(LogFolder, OpenStartsTheFileAfreshWithWindowsLineEnds) {
    {
        LogFile log;
        ASSERT_TRUE(log.open("Tessaly", "application.txt"));
        log.write("12:00:00 INFORMATION: first run\n");
    }
    const fs::path file = root / "Tessaly" / "application.txt";
    EXPECT_EQ(read(file), "12:00:00 INFORMATION: first run\r\n");

    LogFile log;
    ASSERT_TRUE(log.open("Tessaly", "application.txt"));
    log.write("second\nrun\r\n");
    // Readable by others while it is written.
    EXPECT_EQ(read(file), "second\r\nrun\r\n");
}

// The folder the log creates must be owned by the current user. When its access list is protected
// from inheritance, every entry must be an allow entry for that user.
TEST_F(LogFolder, IsCreatedForTheCurrentUserAlone) {
    LogFile log;
    ASSERT_TRUE(log.open("Tessaly", "application.txt"));

    const std::wstring folder = (root / "Tessaly").wstring();
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                    nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(native::isCurrentUser(owner));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    // SE_DACL_PROTECTED set means the folder's list does not take entries from its parent, so the
    // entries checked below are the only ones it has.
    const bool kept = (control & SE_DACL_PROTECTED) != 0;
    if (kept) {
        // The system may split an entry into one for the folder and one for what it holds;
        // each lets in the user and nobody else.
        ASSERT_NE(dacl, nullptr);
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            void* ace = nullptr;
            ASSERT_TRUE(GetAce(dacl, i, &ace));
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
            EXPECT_TRUE(native::isCurrentUser(reinterpret_cast<PSID>(&allowed->SidStart)));
        }
    }
    // Freed before the possible skip, because GTEST_SKIP returns from the test at once.
    LocalFree(descriptor);
    if (!kept)
        GTEST_SKIP() << "the file system keeps no access lists (Wine without extended "
                        "attributes); the descriptor itself is tested in native_tests";
}

// A regular file already stands where the folder should be. open must replace it with a folder and
// still write the log inside it.
TEST_F(LogFolder, APlainFileInPlaceOfTheFolderIsReplaced) {
    std::ofstream(root / "Tessaly") << "in the way";
    LogFile log;
    ASSERT_TRUE(log.open("Tessaly", "installation-plugin.txt"));
    log.write("x\n");
    EXPECT_TRUE(fs::is_directory(root / "Tessaly"));
    EXPECT_EQ(read(root / "Tessaly" / "installation-plugin.txt"), "x\r\n");
}

// The folder is handed to the administrators group. The test skips when that hand-over fails or
// leaves the user as owner. Otherwise both LogFile::open and prepare_private_folder must refuse
// the folder, and no log file may appear in it.
TEST_F(LogFolder, AFolderOfAnotherOwnerIsRefused) {
    const fs::path folder = root / "Tessaly";
    fs::create_directory(folder);
    // Handed to the built-in administrators: no longer the user's own.
    PSID administrators = nullptr;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                         &administrators));
    std::wstring path = folder.wstring();
    const DWORD given =
        SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                              administrators, nullptr, nullptr, nullptr);
    FreeSid(administrators);
    if (given != ERROR_SUCCESS)
        GTEST_SKIP() << "needs the right to give a folder away (" << given << ")";
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor);
    const bool stillOurs = native::isCurrentUser(owner);
    LocalFree(descriptor);
    if (stillOurs)
        GTEST_SKIP() << "the system keeps every file the user's own (Wine does)";

    LogFile log;
    EXPECT_FALSE(log.open("Tessaly", "application.txt"));
    EXPECT_FALSE(prepare_private_folder(folder.string()));
    EXPECT_FALSE(fs::exists(folder / "application.txt"));
}

// A folder stands in the file's place, so open fails and the log stays closed. The write that
// follows is expected to be dropped without throwing.
TEST_F(LogFolder, AFileThatCannotBeOpenedLeavesTheLogClosed) {
    LogFile first;
    ASSERT_TRUE(first.open("Tessaly", "application.txt"));
    // A folder where the file should be.
    fs::create_directory(root / "Tessaly" / "busy.txt");
    LogFile second;
    EXPECT_FALSE(second.open("Tessaly", "busy.txt"));
    EXPECT_FALSE(second.is_open());
    second.write("dropped\n");
}

}  // namespace
}  // namespace toolbox
