// Cup sizes by name through the real `easel` program: --cup for a job and for templates (one
// per cup), --list-cups, a user's cups.ini adding and changing sizes, and what is refused.
// The figures expected are read from the table the program ships, with the reader's own code.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

#include "case_name.h"
#include "cup_library.h"
#include "document.h"
#include "easel_program.h"
#include "svg.h"

namespace tessaly::e2e {
namespace {

// Multiplying by this turns millimetres into the points the program and the table use, e.g. 82 mm
// × 72 / 25.4 ≈ 232.44 pt.
constexpr double kMm = 72 / 25.4;    // points per millimetre
// Sizes are compared in points this closely, so the template's figures must come from the same
// arithmetic as the table's, not from a rounded listing.
constexpr double kTolerance = 1e-6;  // points

// Builds on EaselProgram's folder, path, writeFile and run; each test gets its own folder, so a
// user's table written here is seen by that test's runs only.
class EaselCups : public EaselProgram {
protected:
    // The user's own table, where easel_process.h points XDG_CONFIG_HOME.
    void writeUserCups(const QByteArray& text) {
        // Inside a void helper a failed ASSERT returns from the helper alone, and the calling test
        // carries on.
        ASSERT_TRUE(QDir(dir.path()).mkpath("config/tessaly"));
        writeFile("config/tessaly/cups.ini", text);
    }

    // The shipped table beside the program.
    static cups::CupLibrary shipped() {
        // The expected figures are read from the same file the program loads beside itself, so
        // changing the shipped table does not break these tests.
        const QString file =
            cups::shippedCupFile(QFileInfo(QStringLiteral(EASEL_PROGRAM)).absolutePath());
        return cups::loadCupLibrary(file, QString());
    }


    // A template of `cup` wraps it: as wide as the top's circumference (the default fit) and
    // as high as the cup's slanted side.
    void expectTemplateOf(const QString& file, double top, double bottom, double height) {
        // The helper runs several times per test; the trace names the file a failure belongs to.
        SCOPED_TRACE(file.toStdString());
        const easel::Document doc = readBack(file);
        ASSERT_EQ(doc.artboards().size(), 1u);
        const easel::Rect board = doc.artboards()[0].bounds;
        // The default fit wraps the top: for a top of 84 mm (238.11 pt) the board is π × 238.11 ≈
        // 748.0 pt wide.
        EXPECT_NEAR(board.width(), M_PI * top, kTolerance);
        // The slanted side is the hypotenuse of the height and half the difference of the
        // diameters: for the mug, hypot(252, (232.44 − 226.77) / 2) ≈ 252.016 pt.
        EXPECT_NEAR(board.height(), std::hypot(height, (top - bottom) / 2), kTolerance);
    }

    // A QDir keeps its default name order here, so the list compared below is sorted and does not
    // depend on the order the cups were written in.
    QStringList filesIn() const {
        return QDir(dir.path()).entryList({"*.svg", "*.png", "*.pdf"}, QDir::Files);
    }
};

TEST_F(EaselCups, OneTemplatePerCupEachNamedAfterItAndFittingIt) {
    const cups::CupLibrary table = shipped();
    // A broken shipped table fails here with its own problems, before any run is blamed.
    ASSERT_TRUE(table.problems.isEmpty()) << table.problems.join('\n').toStdString();
    const EaselRun r =
        run({"--template", "--cup", "8oz,12oz-cold,20OZ-tumbler", "--output", path("cup.svg")});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(filesIn(), QStringList({"cup-12oz-cold.svg", "cup-20oz-tumbler.svg", "cup-8oz.svg"}))
        << "the names are the table's spelling";
    for (const char* name : {"8oz", "12oz-cold", "20oz-tumbler"}) {
        const cups::Cup* cup = table.find(name);
        ASSERT_NE(cup, nullptr) << name;
        expectTemplateOf(QString("cup-%1.svg").arg(name), cup->top, cup->bottom, cup->height);
    }
    // A line of dimensions for each, in the cups' order.
    const QList<QByteArray> lines = r.lines();
    // One JSON line per cup in the order given on the command line, so lines[1] belongs to
    // 12oz-cold even though its file sorts first.
    ASSERT_EQ(lines.size(), 3);
    const double height = QJsonDocument::fromJson(lines[1])
                              .object()
                              .value("verticalHeight")
                              .toObject()
                              .value("mm")
                              .toDouble();
    // The answer reports millimetres; converting back to points must give the table's height.
    EXPECT_NEAR(height * kMm, table.find("12oz-cold")->height, 1e-6);
}

TEST_F(EaselCups, AUsersFileAddsSizesAndChangesShippedOnes) {
    // [8oz] changes only its top, so its bottom and height stay the shipped ones; [mug] is new,
    // and its 3.5 in height is 252 pt, listed as 88.9 mm.
    writeUserCups(
        "# my cups\n"
        "[8oz]\ntop = 84mm\n"
        "[mug]\ndescription = Enamel mug\ntop = 82mm\nbottom = 80mm\nheight = 3.5in\n");
    const EaselRun list = run({"--list-cups"});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QString table = QString::fromUtf8(list.out);
    EXPECT_TRUE(table.contains(
        QRegularExpression(R"(\n8oz +84 +56 +\d+ +8 oz hot cup \(changed by yours\)\n)")))
        << table.toStdString();
    EXPECT_TRUE(
        table.contains(QRegularExpression(R"(\nmug +82 +80 +88.9 +Enamel mug \(yours\)\n)")))
        << table.toStdString();

    const double shippedHeight = shipped().find("8oz")->height;
    EXPECT_EQ(run({"--template", "--cup", "mug,8oz", "-o", path("t.svg")}).exitCode, 0);
    expectTemplateOf("t-mug.svg", 82 * kMm, 80 * kMm, 3.5 * 72);
    // Only the top comes from the user's file; bottom and height are still the shipped 8oz's.
    expectTemplateOf("t-8oz.svg", 84 * kMm, shipped().find("8oz")->bottom, shippedHeight);
}

// A figure typed as well wins over the cup's, whichever comes first.
TEST_F(EaselCups, AFigureGivenAsWellWinsOverTheCups) {
    const cups::Cup cup = *shipped().find("16oz");
    // --height comes before --cup and --top after it, so both orders are tested in one run; the
    // notice goes to stderr even though the run succeeds.
    const EaselRun r = run({"--template", "--height", "50mm", "--cup", "16oz", "--top", "100mm",
                            "--output", path("t.svg")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--top 100mm, --height 50mm given instead")) << r.err.toStdString();
    expectTemplateOf("t.svg", 100 * kMm, cup.bottom, 50 * kMm);
}

TEST_F(EaselCups, HelpNamesTheOptionsAndWhichFigureWins) {
    const EaselRun r = run({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    for (const char* text : {"--cup NAME", "--cup NAME,NAME...", "--list-cups",
                             "--height given as well wins over that figure of the cup",
                             "$XDG_CONFIG_HOME/tessaly/cups.ini"})
        EXPECT_TRUE(r.out.contains(text)) << text;
    // A leftover "%1" would be a QString::arg placeholder that was never filled in.
    EXPECT_FALSE(r.out.contains("%1")) << "every paragraph is filled in";
}

struct CupJob {
    const char* name;
    QStringList extra;
    // A negative figure means the test expects the cup's own value; the test resolves this before
    // comparing.
    double top, bottom;  // points, < 0: the cup's
};

void PrintTo(const CupJob& c, std::ostream* os) {
    *os << c.name;
}

class EaselCupJob : public EaselCups, public ::testing::WithParamInterface<CupJob> {};

// The job bends for the cup's diameters: what the application answers is what it was given.
TEST_P(EaselCupJob, BendsForTheCupsDiameters) {
    const cups::Cup cup = *shipped().find("12oz");
    // The extra options are appended after --cup, so a figure given as well comes later on the
    // line.
    const EaselRun r = run(QStringList{"--batch", QStringLiteral(SAMPLES_DIR "/cup.svg"),
                                       "--artboard", "--cup", "12oz", "--output", path("out.svg")} +
                           GetParam().extra);
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject answer = r.answer();
    EXPECT_TRUE(answer.value("committed").toBool());
    const double top = GetParam().top < 0 ? cup.top : GetParam().top;
    const double bottom = GetParam().bottom < 0 ? cup.bottom : GetParam().bottom;
    // The answer carries the diameters in points; 0.01 pt is well under any printing difference.
    EXPECT_NEAR(answer.value("diameterTop").toDouble(), top, 0.01);
    EXPECT_NEAR(answer.value("diameterBottom").toDouble(), bottom, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EaselCupJob,
    ::testing::Values(CupJob{"TheCupAlone", {}, -1, -1},
                      CupJob{"WithItsBottomGiven", {"--bottom", "50mm"}, -1, 50 * kMm}),
    tessaly::test::caseName);

TEST_F(EaselCups, TheListSaysWhereItsFiguresComeFrom) {
    const EaselRun r = run({"--list-cups"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString out = QString::fromUtf8(r.out);
    for (const cups::Cup& cup : shipped().cups)
        EXPECT_TRUE(out.contains("\n" + cup.name + " ")) << cup.name.toStdString();
    EXPECT_TRUE(out.contains("typical figures")) << out.toStdString();
    EXPECT_TRUE(out.contains("measure your own cup")) << out.toStdString();
    // No user file is written in this test, so the listing must name the path it would read and
    // say it is absent.
    EXPECT_TRUE(out.contains(path("config/tessaly/cups.ini") + " (not there yet)"))
        << out.toStdString();
}

// The shipped sizes load whatever the user's file holds; the listing names the bad line and
// ends with exit code 2.
TEST_F(EaselCups, AListWithABrokenUsersFileStillShowsTheShippedSizes) {
    writeUserCups("[mug]\ntop = 82\n");
    const EaselRun r = run({"--list-cups"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(path("config/tessaly/cups.ini") + ":2: top takes a length"))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\n8oz ")) << r.out.toStdString();
    // The broken user's cup is left out while the shipped sizes are still listed.
    EXPECT_FALSE(r.out.contains("\nmug ")) << r.out.toStdString();
}

struct BadCupRun {
    const char* name;
    // The same substitution is applied to the expected message, since paths in it name the test's
    // folder.
    QStringList arguments;  // "@" stands for the test's folder
    QByteArray userFile;    // empty: none
    const char* message;
};

void PrintTo(const BadCupRun& c, std::ostream* os) {
    *os << c.name;
}

class EaselCupsRefuse : public EaselCups, public ::testing::WithParamInterface<BadCupRun> {};

TEST_P(EaselCupsRefuse, WithExitCode2AndWritesNothing) {
    // A real label is present so that a job case can only fail on its cup options, not on a
    // missing input.
    ASSERT_TRUE(QFile::copy(SAMPLES_DIR "/cup.svg", path("label.svg")));
    if (!GetParam().userFile.isEmpty())
        writeUserCups(GetParam().userFile);
    QStringList arguments = GetParam().arguments;
    arguments.replaceInStrings("@", dir.path());
    const EaselRun r = run(arguments);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    QString message = GetParam().message;
    message.replace("@", dir.path());
    EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
    // "out*" covers out.svg and any per-cup out-<name>.svg a template would have written.
    EXPECT_EQ(QDir(dir.path()).entryList({"out*"}), QStringList()) << "nothing is written";
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

// Both prefixes end with --cup, so each case appends only the names and any later options.
const QStringList kTemplate = {"--template", "--output", "@/out.svg", "--cup"};
const QStringList kJob = {"--batch", "@/label.svg", "--artboard", "--output", "@/out.svg", "--cup"};
const QByteArray kMug = "[mug]\ntop = 82mm\nbottom = 80mm\nheight = 95mm\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, EaselCupsRefuse,
    ::testing::Values(
        BadCupRun{"UnknownCup",
                  kTemplate + QStringList{"8 oz"},
                  {},
                  "unknown cup '8 oz'; did you mean 8oz? ('easel --list-cups' lists the cup "
                  "sizes)"},
        BadCupRun{"UnknownCupOfAJob",
                  kJob + QStringList{"12"},
                  {},
                  "unknown cup '12'; did you mean 12oz or 12oz-cold?"},
        BadCupRun{"NothingLikeIt",
                  kJob + QStringList{"lampshade"},
                  {},
                  "unknown cup 'lampshade' ('easel --list-cups' lists the cup sizes)"},
        BadCupRun{"OneUnknownAmongSeveral",
                  kTemplate + QStringList{"8oz,33oz"},
                  {},
                  "unknown cup '33oz'"},
        BadCupRun{"BrokenUsersFile", kTemplate + QStringList{"8oz"}, kMug + "[cup]\nheight 9mm\n",
                  "@/config/tessaly/cups.ini:6: expected [name], key = value or a comment, not "
                  "'height 9mm'"},
        BadCupRun{"BrokenUsersFileForAJob", kJob + QStringList{"8oz"}, "[8oz]\ntop = -8mm\n",
                  "@/config/tessaly/cups.ini:2: top must be greater than 0"},
        BadCupRun{"UsersNewCupWithoutItsHeight", kTemplate + QStringList{"mug"},
                  "[mug]\ntop = 82mm\nbottom = 80mm\n",
                  "@/config/tessaly/cups.ini:1: [mug] lacks height"},
        BadCupRun{"GapLongerThanOneOfTheCups",
                  kTemplate + QStringList{"20oz,4oz", "--gap", "250mm"},
                  {},
                  "cup 4oz: the gap must be shorter than the fitted circumference"},
        BadCupRun{"SeveralCupsForAJob",
                  kJob + QStringList{"8oz,12oz"},
                  {},
                  "--batch makes one label: --cup takes one cup there, not 2"},
        BadCupRun{"CupGivenTwice",
                  kTemplate + QStringList{"8oz", "--cup", "12oz"},
                  {},
                  "--cup is given twice"},
        BadCupRun{
            "SameCupTwice", kTemplate + QStringList{"8oz,8OZ"}, {}, "--cup names '8OZ' twice"},
        BadCupRun{"EmptyName",
                  kTemplate + QStringList{"8oz,"},
                  {},
                  "--cup takes cup names separated by commas"},
        BadCupRun{"NoName",
                  {"--template", "--output", "@/out.svg", "--cup"},
                  {},
                  "--cup needs cup names"},
        BadCupRun{"CupWithoutAJob", {"--cup", "8oz"}, {}, "--cup belongs to --batch or --template"},
        BadCupRun{"CupOfARelease",
                  {"--batch", "@/label.svg", "--select", "x", "--release", "-o", "@/out.svg",
                   "--cup", "8oz"},
                  {},
                  "it takes no --cup"},
        BadCupRun{"ListWithOtherOptions",
                  {"--list-cups", "--template"},
                  {},
                  "--list-cups takes no other options"}),
    tessaly::test::caseName);

}  // namespace
}  // namespace tessaly::e2e
