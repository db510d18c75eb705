// The registry calls against Wine's own registry, which each test fills with keys of its own.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "native_text.h"
#include "registry_native.h"

namespace registry {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Each test works under its own key below Software, named with a random suffix, so tests never
// share keys with each other or with a leftover run.
class Registry : public ::testing::Test {
protected:
    // The suffix is one unsigned draw from std::random_device, giving a name such as
    // Software\TessalyTest123456.
    Registry() : base("Software\\TessalyTest" + std::to_string(std::random_device()())) {}
    ~Registry() override {
        // Both hives are cleared because setText writes under whichever hive the test passes.
        // Deleting a tree that was never made just fails, and the result is ignored.
        RegDeleteTreeW(HKEY_CURRENT_USER, native::widen(base).c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, native::widen(base).c_str());
    }

    // Writes a text value under HKCU\<base>\<subkey>.
    void setText(HKEY hive, const std::string& subkey, const std::string& name,
                 const std::string& text, DWORD type = REG_SZ) {
        HKEY key = nullptr;
        // RegCreateKeyExW creates every missing key along the path. A failed ASSERT here returns
        // only from setText, not from the test.
        ASSERT_EQ(RegCreateKeyExW(hive, native::widen(base + "\\" + subkey).c_str(), 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The W API stores UTF-16, so the UTF-8 text is widened first. The non-ASCII names in the
        // tests check this round trip.
        const std::wstring value = native::widen(text);
        // The size counts the terminating null: "25.0.1" is 6 characters, so (6 + 1) * 2 = 14
        // bytes.
        RegSetValueExW(key, native::widen(name).c_str(), 0, type,
                       reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }

    std::string base;
};

TEST_F(Registry, ListsSubkeysAndReadsTheirTexts) {
    setText(HKEY_LOCAL_MACHINE, "Uninstall\\Illustrator 25", "DisplayName",
            "Adobe Illustrator 2021");
    setText(HKEY_LOCAL_MACHINE, "Uninstall\\Illustrator 25", "DisplayVersion", "25.0.1");
    setText(HKEY_LOCAL_MACHINE, "Uninstall\\Illustrator 25", "InstallLocation",
            "C:\\Program Files\\Adobe\\Adobe Illustrator 2021");
    setText(HKEY_LOCAL_MACHINE, "Uninstall\\Ünïcödé", "DisplayName", "Nöt Illüstrator");

    // Keys are written through the hive handle but read back through the textual path, which names
    // the hive in full.
    const std::string root = "HKEY_LOCAL_MACHINE\\" + base + "\\Uninstall";
    // The match is unordered, so the test does not depend on the order in which the registry
    // enumerates subkeys.
    EXPECT_THAT(subkeyNames(root), UnorderedElementsAre("Illustrator 25", "Ünïcödé"));
    std::string value;
    ASSERT_TRUE(readText(root + "\\Illustrator 25", "DisplayVersion", value));
    EXPECT_EQ(value, "25.0.1");
    ASSERT_TRUE(readText(root + "\\Illustrator 25", "InstallLocation", value));
    EXPECT_EQ(value, "C:\\Program Files\\Adobe\\Adobe Illustrator 2021");
    ASSERT_TRUE(readText(root + "\\Ünïcödé", "DisplayName", value));
    EXPECT_EQ(value, "Nöt Illüstrator");
}

TEST_F(Registry, HiveHasItsShortNameToo) {
    setText(HKEY_CURRENT_USER, "Key", "Name", "user's");
    std::string value;
    ASSERT_TRUE(readText("HKCU\\" + base + "\\Key", "Name", value));
    EXPECT_EQ(value, "user's");
    ASSERT_TRUE(readText("HKEY_CURRENT_USER\\" + base + "\\Key", "Name", value));
    // Only "Key" was created under base, so the listing holds exactly that one name.
    EXPECT_THAT(subkeyNames("HKCU\\" + base), ElementsAre("Key"));
}

TEST_F(Registry, WhatIsMissingOrNotTextReadsAsNothing) {
    setText(HKEY_CURRENT_USER, "Key", "Text", "x");
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, native::widen(base + "\\Key").c_str(), 0, KEY_WRITE, &key),
        ERROR_SUCCESS);
    // A REG_DWORD is not text, so readText must refuse it.
    const DWORD number = 25;
    RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                   sizeof number);
    RegCloseKey(key);
    setText(HKEY_CURRENT_USER, "Key", "Expandable", "%ProgramFiles%\\Adobe", REG_EXPAND_SZ);

    const std::string path = "HKCU\\" + base + "\\Key";
    // The sentinel shows that each failing read below leaves the output string unchanged.
    std::string value = "untouched";
    EXPECT_FALSE(readText(path, "Number", value));
    EXPECT_FALSE(readText(path, "Missing", value));
    EXPECT_FALSE(readText(path + "\\NoSuchKey", "Text", value));
    // An unknown hive name fails the same way a missing key does.
    EXPECT_FALSE(readText("HKEY_NOWHERE\\" + base + "\\Key", "Text", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_THAT(subkeyNames(path + "\\NoSuchKey"), IsEmpty());
    // The key holds values but no subkeys, so its listing is empty.
    EXPECT_THAT(subkeyNames(path), IsEmpty());
    // Stored text, as the registry's own tools show it.
    ASSERT_TRUE(readText(path, "Expandable", value));
    EXPECT_EQ(value, "%ProgramFiles%\\Adobe");
}

TEST_F(Registry, LongTextsAreReadWhole) {
    // 5000 characters are stored as 10002 bytes with the terminator, and all of them must come
    // back.
    const std::string text(5000, 'x');
    setText(HKEY_CURRENT_USER, "Key", "Long", text);
    std::string value;
    ASSERT_TRUE(readText("HKCU\\" + base + "\\Key", "Long", value));
    EXPECT_EQ(value, text);
}

}  // namespace
}  // namespace registry
