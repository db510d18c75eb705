#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "module_path.h"

namespace plugin {
namespace {

namespace fs = std::filesystem;

// The layout the build made: app/Extensions/tessaly-2021.aip and host/Plug-ins/tessaly.aip, a
// link to it, as the installer leaves them.
TEST(ModulePath, ModuleLoadedThroughALinkFindsTheProgramBesideItsRealFile) {
    const fs::path root = fs::absolute(LINKED_LAYOUT);
    const fs::path link = root / "host" / "Plug-ins" / "tessaly.aip";

    const HMODULE module = LoadLibraryW(link.wstring().c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    using Probe = const char* (*)();
    auto probe = reinterpret_cast<Probe>(
        reinterpret_cast<void*>(GetProcAddress(module, "probeCompanionPath")));
    ASSERT_NE(probe, nullptr);
    const std::string found = probe();
    FreeLibrary(module);

    EXPECT_EQ(found.find('/'), std::string::npos) << found;
    EXPECT_EQ(found.rfind("\\\\?\\", 0), std::string::npos) << found;
    // Compared as the system names both: the same file whatever the spelling.
    const fs::path expected = root / "app" / "Tessaly.exe";
    EXPECT_EQ(fs::path(found).lexically_normal().generic_wstring(),
              fs::path(expected).make_preferred().lexically_normal().generic_wstring())
        << found;
}

}  // namespace
}  // namespace plugin
