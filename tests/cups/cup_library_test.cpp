/*
 * Tests the cup library built from the shipped table and an optional user table. mergeCupFiles
 * keeps the shipped cups in their order. A user section with a shipped name changes only the keys
 * it gives; any other user section adds a cup. A single problem in the user file refuses it whole.
 * Each problem carries the file name and line as a prefix. loadCupLibrary reads both files from
 * disk. A missing user file is no problem, but a missing shipped file, a folder, a FIFO or an
 * oversized file is named. The tests also cover lookup by name, close-name suggestions, the user
 * file's place under XDG_CONFIG_HOME, and millimetre text.
 */
#include "cup_library.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "case_name.h"
#include "scoped_variable.h"

namespace {

// About 2.835 pt per mm, as in the parser's tests.
constexpr double kMm = 72 / 25.4;  // points per millimetre

// Two complete shipped cups, 8oz then 16oz, used as the shipped side of every merge built with
// merged().
const QByteArray kShipped =
    "[8oz]\ndescription = 8 oz hot cup\ntop = 80mm\nbottom = 56mm\nheight = 92mm\n"
    "[16oz]\ndescription = 16 oz hot cup\ntop = 90mm\nbottom = 60mm\nheight = 135mm\n";

// The user table is passed by pointer; other tests pass nullptr for no user file. The two names
// become message prefixes, such as "mine.ini:5: ...".
cups::CupLibrary merged(const QByteArray& user) {
    const cups::CupFile mine = cups::parseCupFile(user);
    return cups::mergeCupFiles("shipped.ini", cups::parseCupFile(kShipped), "mine.ini", &mine);
}

TEST(CupLibrary, AUsersFileChangesShippedCupsAndAddsItsOwn) {
    // [8OZ] matches the shipped [8oz] without case and gives only top. [mug] is new and gives all
    // three figures.
    const cups::CupLibrary library = merged(
        "[8OZ]\ntop = 82mm\n"
        "[mug]\ndescription = My mug\ntop = 82mm\nbottom = 82mm\nheight = 95mm\n");
    ASSERT_TRUE(library.problems.isEmpty()) << library.problems.join('\n').toStdString();
    ASSERT_EQ(library.cups.size(), 3);

    // Shipped cups come first in shipped order, and added ones after them: 8oz, 16oz, mug.
    const cups::Cup& changed = library.cups[0];
    EXPECT_EQ(changed.name, "8oz") << "the shipped spelling stays";
    EXPECT_EQ(changed.origin, cups::Cup::Origin::Changed);
    EXPECT_NEAR(changed.top, 82 * kMm, 1e-9);
    EXPECT_NEAR(changed.bottom, 56 * kMm, 1e-9) << "what the user left out stays shipped";
    EXPECT_NEAR(changed.height, 92 * kMm, 1e-9);
    EXPECT_EQ(changed.description, "8 oz hot cup");

    EXPECT_EQ(library.cups[1].origin, cups::Cup::Origin::Shipped);
    const cups::Cup& added = library.cups[2];
    EXPECT_EQ(added.name, "mug");
    EXPECT_EQ(added.title(), "My mug");
    EXPECT_EQ(added.origin, cups::Cup::Origin::Added);
    EXPECT_NEAR(added.height, 95 * kMm, 1e-9);
    // find ignores case and returns a pointer into cups. A name that only starts like a cup's name
    // gives nullptr.
    EXPECT_EQ(library.find("MUG"), &library.cups[2]);
    EXPECT_EQ(library.find("mugs"), nullptr);
}

// problem is the first problem's complete text, including the file prefix and line.
struct BrokenUserFile {
    const char* name;
    QByteArray text;
    const char* problem;  // the first, whole
};

void PrintTo(const BrokenUserFile& c, std::ostream* os) {
    *os << c.name;
}

class CupLibraryBrokenUserFile : public ::testing::TestWithParam<BrokenUserFile> {};

// A user's file with any problem adds nothing and changes nothing: the shipped table stands.
TEST_P(CupLibraryBrokenUserFile, LeavesTheShippedSizesAsTheyAre) {
    // In the first case a good change to 8oz comes before the bad line, yet top still reads 80 mm
    // below. The change is not applied.
    const cups::CupLibrary library = merged(GetParam().text);
    EXPECT_TRUE(library.userFileRefused);
    ASSERT_FALSE(library.problems.isEmpty());
    EXPECT_EQ(library.problems.front(), GetParam().problem);
    ASSERT_EQ(library.cups.size(), 2);
    for (const cups::Cup& cup : library.cups)
        EXPECT_EQ(cup.origin, cups::Cup::Origin::Shipped);
    EXPECT_NEAR(library.cups[0].top, 80 * kMm, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CupLibraryBrokenUserFile,
    ::testing::Values(
        BrokenUserFile{"BadLineAfterAGoodChange", "[8oz]\ntop = 82mm\n\n[mug]\ntop = big\n",
                       "mine.ini:5: top takes a length with its unit (mm, cm, in or pt), such "
                       "as 80mm, not 'big'"},
        BrokenUserFile{"NewCupWithoutAllItsFigures", "[8oz]\ntop = 82mm\n[mug]\ntop = 82mm\n",
                       "mine.ini:3: [mug] lacks bottom and height (a cup that is not one of the "
                       "shipped sizes needs top, bottom and height)"}),
    tessaly::test::caseName);

// Incomplete shipped cups are dropped. Each is named with its file, its section's line and its
// missing keys in the order top, bottom, height.
TEST(CupLibrary, AShippedCupWithoutAllItsFiguresIsNamed) {
    const cups::CupFile shipped = cups::parseCupFile("[a]\ntop = 1mm\n[b]\nheight = 2mm\n");
    const cups::CupLibrary library = cups::mergeCupFiles("s.ini", shipped, "u.ini", nullptr);
    EXPECT_TRUE(library.cups.isEmpty());
    EXPECT_EQ(library.problems,
              QStringList({"s.ini:1: [a] lacks bottom and height (every cup needs top, bottom "
                           "and height)",
                           "s.ini:3: [b] lacks top and bottom (every cup needs top, bottom and "
                           "height)"}));
}

// Typed text and the close names expected for it, in order.
struct Lookup {
    const char* name;
    const char* typed;
    QStringList close;
};

void PrintTo(const Lookup& c, std::ostream* os) {
    *os << c.name;
}

class CupLibraryCloseNames : public ::testing::TestWithParam<Lookup> {};

TEST_P(CupLibraryCloseNames, OfferTheLikelyCups) {
    const cups::CupFile shipped = cups::parseCupFile(
        "[4oz]\ntop=1mm\nbottom=1mm\nheight=1mm\n"
        "[8oz]\ntop=1mm\nbottom=1mm\nheight=1mm\n[12oz]\ntop=1mm\nbottom=1mm\nheight=1mm\n"
        "[12oz-cold]\ntop=1mm\nbottom=1mm\nheight=1mm\n"
        "[20oz-tumbler]\ntop=1mm\nbottom=1mm\nheight=1mm\n");
    const cups::CupLibrary library = cups::mergeCupFiles("s", shipped, "u", nullptr);
    EXPECT_EQ(library.closeNames(GetParam().typed), GetParam().close);
}

// Spaces are ignored ("8 oz"). A fragment matches every name holding it. A misspelling ranks
// 12oz-cold before 12oz. A one-character typo gives 4oz and 8oz. A word matches without case. Text
// with no likeness, or only punctuation, gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, CupLibraryCloseNames,
    ::testing::Values(
        Lookup{"SpacedOut", "8 oz", {"8oz"}}, Lookup{"PartOfTwo", "12", {"12oz", "12oz-cold"}},
        Lookup{"MisspeltAndShort", "12oz-cld", {"12oz-cold", "12oz"}},
        Lookup{"Typo", "9oz", {"4oz", "8oz"}}, Lookup{"AWordOfIt", "Tumbler", {"20oz-tumbler"}},
        Lookup{"NothingLikeIt", "lampshade", {}}, Lookup{"OnlyPunctuation", "--", {}}),
    tessaly::test::caseName);

class CupFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // An ASSERT that fails here ends only write; the test then goes on and finds the file absent.
    void write(const QString& name, const QByteArray& text) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir dir;
};

TEST_F(CupFiles, AMissingUsersFileIsNoProblemButAMissingShippedOneIs) {
    write("shipped.ini", kShipped);
    // A missing user file adds no problem, and both shipped cups load.
    cups::CupLibrary library = cups::loadCupLibrary(path("shipped.ini"), path("none.ini"));
    EXPECT_TRUE(library.problems.isEmpty());
    EXPECT_EQ(library.cups.size(), 2);

    write("mine.ini", "[mug]\ntop = 82mm\nbottom = 82mm\nheight = 95mm\n");
    // A missing shipped file is named with its path. The user's mug is complete, so it still loads
    // as an added cup.
    library = cups::loadCupLibrary(path("gone.ini"), path("mine.ini"));
    EXPECT_EQ(library.problems,
              QStringList({path("gone.ini") + ": cannot be read: it does not exist"}));
    ASSERT_EQ(library.cups.size(), 1) << "the user's own cups still load";
    EXPECT_EQ(library.cups[0].name, "mug");
}

// Whatever lies at the user's name, the shipped sizes load, and nothing waits.
TEST_F(CupFiles, AUsersFileThatIsNoTableIsRefusedByName) {
    write("shipped.ini", kShipped);
    // A folder, a FIFO that would block any read until a writer comes, and a file one byte over
    // kMaxFileBytes. Each must give exactly one problem with its path as prefix.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo.ini")).constData(), 0600), 0);
    write("huge.ini", QByteArray(cups::kMaxFileBytes + 1, '#'));
    for (const char* name : {"folder.ini", "fifo.ini", "huge.ini"}) {
        const cups::CupLibrary library = cups::loadCupLibrary(path("shipped.ini"), path(name));
        EXPECT_TRUE(library.userFileRefused) << name;
        ASSERT_EQ(library.problems.size(), 1) << name;
        EXPECT_TRUE(library.problems[0].startsWith(path(name) + ": ")) << name;
        EXPECT_EQ(library.cups.size(), 2) << name;
    }
}

TEST(CupLibrary, TheUsersFileIsInTheConfigurationFolder) {
    {
        // With XDG_CONFIG_HOME at an absolute path, the file is tessaly/cups.ini under it.
        tessaly::test::ScopedVariable config("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(cups::userCupFile(), "/somewhere/config/tessaly/cups.ini");
    }
    // A null value, an empty value and a relative path all fall back to .config in the home
    // folder. A null shows as "(unset)" in a failure.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        tessaly::test::ScopedVariable config("XDG_CONFIG_HOME", value);
        EXPECT_EQ(cups::userCupFile(), QDir::homePath() + "/.config/tessaly/cups.ini")
            << (value ? value : "(unset)");
    }
}

TEST(CupLibrary, SaysMillimetresAsAPersonWrites) {
    // 80 mm prints with no decimals. 3.5 in is 252 pt, or 88.9 mm. 56.35 mm keeps both of its
    // decimals.
    EXPECT_EQ(cups::millimetres(80 * kMm), "80");
    EXPECT_EQ(cups::millimetres(3.5 * 72), "88.9");
    EXPECT_EQ(cups::millimetres(56.35 * kMm), "56.35");
}

}  // namespace
