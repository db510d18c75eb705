/*
 * Checks that a module loaded through a symbolic link finds its companion program beside the
 * link's target rather than beside the link. It copies the probe module into a temporary app
 * folder, links to it from a host folder, loads it through the link and compares what the probe
 * reports.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "module_path.h"

namespace plugin {
namespace {

namespace fs = std::filesystem;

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

    // The root is made canonical so that the expected path has any links in it resolved, matching
    // a path found from the module's real file.
    EXPECT_EQ(probe(), (fs::canonical(root) / "app/Tessaly").string());

    dlclose(module);
    fs::remove_all(root);
}

}  // namespace
}  // namespace plugin
