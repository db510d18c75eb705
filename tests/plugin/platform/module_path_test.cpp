/*
 * Table-driven checks of two path helpers: one places the companion program in the folder above
 * the module's folder using a given separator, the other strips the long-path prefix from a
 * Windows path.
 */
#include "module_path.h"

#include <gtest/gtest.h>

namespace plugin {
namespace {

// The mixed case shows a forward slash also ends a folder name, while the program is joined with
// the given separator; a module without a folder above it, or an empty path, gives an empty
// result.
TEST(ModulePath, CompanionLiesInTheFolderAboveTheModule) {
    struct Case {
        const char* module;
        char separator;
        const char* program;
        const char* expected;
    } cases[] = {
        {R"(C:\Apps\T\Extensions\tessaly-2021.aip)", '\\', "Tessaly.exe",
         R"(C:\Apps\T\Tessaly.exe)"},
        {"/opt/t/Extensions/tessaly-2021.aip", '/', "Tessaly", "/opt/t/Tessaly"},
        {"C:/Apps/T\\Extensions/x.aip", '\\', "Tessaly.exe", "C:/Apps/T\\Tessaly.exe"},
        {"/x.aip", '/', "Tessaly", ""},
        {"x.aip", '/', "Tessaly", ""},
        {"", '/', "Tessaly", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(companionBesideModule(c.module, c.separator, c.program), c.expected)
            << "module " << c.module;
    }
}

// The "\\?\UNC\" form becomes "\\", while plain drive and UNC paths and the empty path pass
// through unchanged.
TEST(ModulePath, FinalPathLosesItsLongPathPrefix) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {R"(\\?\C:\Apps\T\Extensions\tessaly-2021.aip)",
         R"(C:\Apps\T\Extensions\tessaly-2021.aip)"},
        {R"(\\?\UNC\server\share\T\Extensions\x.aip)", R"(\\server\share\T\Extensions\x.aip)"},
        {R"(C:\Apps\x.aip)", R"(C:\Apps\x.aip)"},
        {R"(\\server\share\x.aip)", R"(\\server\share\x.aip)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modulePathWithoutPrefix(c.path), c.expected) << "path " << c.path;
    }
}

}  // namespace
}  // namespace plugin
