#include "module_path.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace plugin {
namespace {

namespace fs = std::filesystem;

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

TEST(ModulePath, ModuleLoadedThroughALinkFindsTheProgramBesideItsRealFile) {
    char pattern[] = "/tmp/tessaly-module-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "app/Extensions");
    fs::create_directories(root / "host/Plug-ins");
    fs::copy_file(PROBE_MODULE, root / "app/Extensions/tessaly-2021.aip");
    fs::create_symlink(root / "app/Extensions/tessaly-2021.aip",
                       root / "host/Plug-ins/tessaly.aip");

    void* module = dlopen((root / "host/Plug-ins/tessaly.aip").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Probe = const char* (*)();
    auto probe = reinterpret_cast<Probe>(dlsym(module, "probeCompanionPath"));
    ASSERT_NE(probe, nullptr) << dlerror();

    EXPECT_EQ(probe(), (fs::canonical(root) / "app/Tessaly").string());

    dlclose(module);
    fs::remove_all(root);
}

}  // namespace
}  // namespace plugin
