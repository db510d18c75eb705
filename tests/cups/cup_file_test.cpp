/*
 * Tests parseCupFile, which turns a cup table's text into CupEntry records and FileProblem
 * entries. The text holds bracketed names, key = value lines and comments. Each record carries its
 * name, description, source line and figures converted to points. Each problem names its line. The
 * tests cover the syntax and units that are accepted, a table of refused lines checked by the
 * first problem's line and part of its message, the caps on reported problems and on cups, and a
 * clean parse of the shipped table.
 */
#include "cup_file.h"

#include <gtest/gtest.h>

#include <QFile>

#include "case_name.h"

namespace {

// 72 points to the inch over 25.4 mm to the inch gives about 2.835 pt per mm, so 80 mm is about
// 226.77 pt.
constexpr double kMm = 72 / 25.4;  // points per millimetre

TEST(CupFile, ReadsSectionsWithTheirFiguresInPoints) {
    // The text mixes CRLF and LF endings, blank lines, comments starting with # and ;, spaces
    // around keys and values, and the units mm, cm, in and pt, including "7 in" with a space
    // before the unit.
    const cups::CupFile file = cups::parseCupFile(
        "\xEF\xBB\xBF# a table\r\n"
        "\n"
        "[8oz]\r\n"
        "  description = 8 oz hot cup  \n"
        "top=80mm\n"
        "bottom = 5.6cm\n"
        "; no height: a user's file may change part of a cup\n"
        "[Tumbler.20]\n"
        "top = 3.25in\n"
        "bottom = 198pt\n"
        "height = 7 in\n");
    // The streamed message is evaluated only when the assertion fails, so front() is never called
    // on an empty list.
    ASSERT_TRUE(file.problems.isEmpty()) << file.problems.front().message.toStdString();
    ASSERT_EQ(file.cups.size(), 2);
    const cups::CupEntry& cup = file.cups[0];
    EXPECT_EQ(cup.name, "8oz");
    EXPECT_EQ(cup.description, "8 oz hot cup");
    EXPECT_EQ(cup.line, 3);
    EXPECT_NEAR(cup.top, 80 * kMm, 1e-9);
    EXPECT_NEAR(cup.bottom, 56 * kMm, 1e-9);
    // A missing key is no problem to the parser: its figure is left at 0.
    EXPECT_EQ(cup.height, 0);
    const cups::CupEntry& tumbler = file.cups[1];
    EXPECT_EQ(tumbler.name, "Tumbler.20");
    EXPECT_EQ(tumbler.line, 8);
    // 3.25 in × 72 = 234 pt.
    EXPECT_NEAR(tumbler.top, 3.25 * 72, 1e-9);
    EXPECT_NEAR(tumbler.bottom, 198, 1e-9);
    EXPECT_NEAR(tumbler.height, 7 * 72, 1e-9);
}

// One refused text: its case name, the line of its first problem, and a part of that problem's
// message.
struct BadText {
    const char* name;
    QByteArray text;
    int line;             // of the first problem
    const char* message;  // part of it
};

// Prints only the case name when a case fails, not the raw bytes of its text.
void PrintTo(const BadText& c, std::ostream* os) {
    *os << c.name;
}

class CupFileRefuses : public ::testing::TestWithParam<BadText> {};

TEST_P(CupFileRefuses, NamingTheLine) {
    const cups::CupFile file = cups::parseCupFile(GetParam().text);
    ASSERT_FALSE(file.problems.isEmpty());
    EXPECT_EQ(file.problems.front().line, GetParam().line);
    EXPECT_TRUE(file.problems.front().message.contains(GetParam().message))
        << file.problems.front().message.toStdString();
}

// These cases show the rules. Names compare without case ([8OZ] clashes with [8oz]). A 41-letter
// name is refused. Metres and px are not units. A figure must be over 0 and at most 1000 mm. A
// trailing # is not a comment. A description may hold at most 80 characters. "# " plus 1000 x's is
// a 1002-character line and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CupFileRefuses,
    ::testing::Values(
        BadText{"KeyBeforeAnyCup", "# x\ntop = 80mm\n", 2, "'top' comes before any [name]"},
        BadText{"UnclosedName", "[8oz\ntop = 80mm\n", 1, "goes between [ and ]"},
        BadText{"NameWithASlash", "[../8oz]\n", 1, "'../8oz' is no cup name"},
        BadText{"NameWithASpace", "[8 oz]\n", 1, "is no cup name"},
        BadText{"EmptyName", "[]\n", 1, "is no cup name"},
        BadText{"NameTooLong", "[" + QByteArray(41, 'a') + "]\n", 1, "is no cup name"},
        BadText{"SameNameTwice", "[8oz]\ntop=80mm\n[8OZ]\n", 3,
                "[8OZ] is given twice (first on line 1)"},
        BadText{"UnknownKey", "[8oz]\ndiameter = 80mm\n", 2, "unknown key 'diameter'"},
        BadText{"KeyTwice", "[8oz]\ntop = 80mm\ntop = 81mm\n", 3, "top is given twice in [8oz]"},
        BadText{"NoEquals", "[8oz]\ntop 80mm\n", 2, "expected [name], key = value or a comment"},
        BadText{"LengthWithoutUnit", "[8oz]\ntop = 80\n", 2, "top takes a length with its unit"},
        BadText{"UnitNotTaken", "[8oz]\nheight = 9px\n", 2, "height takes a length with its unit"},
        BadText{"NotANumber", "[8oz]\nbottom = wide\n", 2, "bottom takes a length"},
        BadText{"ZeroFigure", "[8oz]\ntop = 0mm\n", 2, "top must be greater than 0"},
        BadText{"NegativeFigure", "[8oz]\nheight = -9cm\n", 2, "height must be greater than 0"},
        BadText{"MetresNotTaken", "[8oz]\ntop = 0.1m\n", 2, "top takes a length"},
        BadText{"FigureOverTheLimit", "[8oz]\ntop = 1001mm\n", 2, "top must be at most 1000 mm"},
        BadText{"InlineComment", "[8oz]\ntop = 80mm # rim\n", 2, "top takes a length"},
        BadText{"LongDescription", "[8oz]\ndescription = " + QByteArray(81, 'x') + "\n", 2,
                "at most 80 characters"},
        BadText{"ControlInDescription", "[8oz]\ndescription = a\x1b[31mred\n", 2, "plain text"},
        BadText{"NotUtf8", "[8oz]\ndescription = caf\xe9\n", 2, "not UTF-8"},
        BadText{"LineTooLong", "[8oz]\n# " + QByteArray(1000, 'x') + "\n", 2,
                "longer than 1000 characters"}),
    tessaly::test::caseName);

TEST(CupFile, SaysEachBadLineOnceAndCountsTheRest) {
    // Keys under a refused name are not refused again, one by one.
    cups::CupFile file = cups::parseCupFile("[a b]\ntop = 1mm\nbottom = 1mm\n[ok]\ntop = x\n");
    ASSERT_EQ(file.problems.size(), 2);
    EXPECT_EQ(file.problems[0].line, 1);
    EXPECT_EQ(file.problems[1].line, 5);

    QByteArray many;
    for (int k = 0; k < cups::kMaxProblems + 7; ++k)
        many += "nonsense\n";
    file = cups::parseCupFile(many);
    ASSERT_EQ(file.problems.size(), cups::kMaxProblems + 1);
    EXPECT_EQ(file.problems.back().line, 0);
    EXPECT_EQ(file.problems.back().message, "and 7 more problems");
}

// kMaxCups + 1 sections with no keys at all, one per line. The parser accepts empty sections, so
// only the last one, on line kMaxCups + 1, is refused.
TEST(CupFile, StopsAtTheMostCupsATableHolds) {
    QByteArray text;
    for (int k = 0; k <= cups::kMaxCups; ++k)
        text += QString("[c%1]\n").arg(k).toUtf8();
    const cups::CupFile file = cups::parseCupFile(text);
    EXPECT_EQ(file.cups.size(), cups::kMaxCups);
    ASSERT_EQ(file.problems.size(), 1);
    EXPECT_EQ(file.problems[0].line, cups::kMaxCups + 1);
}

// Every problem becomes a separate failure, so the whole list is seen at once.
TEST(CupFile, TheShippedTableReadsCleanlyWithEverySizeComplete) {
    QFile shipped(SHIPPED_CUPS);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const cups::CupFile file = cups::parseCupFile(shipped.readAll());
    for (const cups::FileProblem& p : file.problems)
        ADD_FAILURE() << "line " << p.line << ": " << p.message.toStdString();
    QStringList names;
    for (const cups::CupEntry& cup : file.cups) {
        names << cup.name;
        EXPECT_FALSE(cup.description.isEmpty()) << cup.name.toStdString();
        // A paper cup or a tumbler: wider at the top, taller than it is wide at the bottom.
        EXPECT_GT(cup.top, cup.bottom) << cup.name.toStdString();
        EXPECT_GT(cup.height, cup.bottom) << cup.name.toStdString();
    }
    // QStringList::contains compares with case here, so each shipped name must match exactly.
    for (const char* size :
         {"4oz", "8oz", "12oz", "16oz", "20oz", "12oz-cold", "16oz-cold", "20oz-tumbler"})
        EXPECT_TRUE(names.contains(size)) << size;
}

}  // namespace
