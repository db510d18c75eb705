/*
 * Checks summarizeText and preflightReport. summarizeText is run on SVG text sources and must give
 * the text with whitespace collapsed, cut at 12 characters with "..." added, and the fonts in the
 * order they first appear, each once. The cases cover nested tspans, font-family as an attribute
 * or in style, a source that breaks off, and an empty source. preflightReport must split findings
 * into warnings and notes and count only the warnings.
 */
#include "preflight.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include "case_name.h"

namespace easel {
namespace {

// What preflight reads of live text's source: its first characters and the fonts it asks for.
struct SummaryCase {
    // Given to caseName as the generator of each instance's test name.
    const char* name;
    const char* source;
    const char* text;
    QStringList fonts;
};

class SummarizeText : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummarizeText, GivesTheFirstCharactersAndTheFonts) {
    const SummaryCase& c = GetParam();
    // 12 is the character limit: "Fresh coffee" is exactly 12 characters, so "Fresh coffee,
    // roasted daily" becomes "Fresh coffee...".
    const TextSummary s = summarizeText(c.source, 12);
    EXPECT_EQ(s.text.toStdString(), c.text);
    // Fonts are compared joined by '|', so their order counts as well as their content. In the
    // runs case "Serif" appears twice yet is expected once.
    EXPECT_EQ(s.fonts.join('|').toStdString(), c.fonts.join('|').toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SummarizeText,
    ::testing::Values(
        SummaryCase{
            "Plain",
            R"(<text xmlns="http://www.w3.org/2000/svg" style="font-family:'DejaVu Sans', sans-serif;font-size:12px">Sale</text>)",
            "Sale",
            {"DejaVu Sans, sans-serif"}},
        SummaryCase{
            "RunsWithTheirOwnFonts",
            R"(<text xmlns="http://www.w3.org/2000/svg" style="font-family:Serif">Big <tspan style="font-family:Mono">and</tspan> <tspan style="font-family:Serif">bold</tspan></text>)",
            "Big and bold",
            {"Serif", "Mono"}},
        SummaryCase{"WhitespaceCollapsed",
                    "<text xmlns=\"http://www.w3.org/2000/svg\">\n   Two\n\t  words  </text>",
                    "Two words",
                    {}},
        SummaryCase{
            "LongTextCut",
            R"(<text xmlns="http://www.w3.org/2000/svg">Fresh coffee, roasted daily</text>)",
            "Fresh coffee...",
            {}},
        SummaryCase{
            "FontAsAnAttribute",
            R"(<text xmlns="http://www.w3.org/2000/svg" font-family="Nimbus Sans">Hi</text>)",
            "Hi",
            {"Nimbus Sans"}},
        SummaryCase{"NotWellFormed",
                    R"(<text xmlns="http://www.w3.org/2000/svg" style="font-family:A">Half<tspan>)",
                    "Half",
                    {"A"}},
        SummaryCase{"Empty", "", "", {}}),
    tessaly::test::caseName);

// Each report entry carries its level and message along with the finding's own fields, such as
// "kind". count covers warnings only, so a report with notes alone counts 0. line() prefixes the
// message with its level.
TEST(PreflightReport, CountsWarningsAloneAndListsNotesApart) {
    const std::vector<PreflightFinding> findings{
        {PreflightFinding::Note, "a note", QJsonObject{{"kind", "picture"}}},
        {PreflightFinding::Warning, "a warning", QJsonObject{{"kind", "bleed"}}},
    };
    const QJsonObject report = preflightReport(findings);
    const QJsonArray warnings = report.value("warnings").toArray();
    const QJsonArray notes = report.value("notes").toArray();
    ASSERT_EQ(warnings.size(), 1);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(warnings[0].toObject().value("level").toString(), "warning");
    EXPECT_EQ(warnings[0].toObject().value("message").toString(), "a warning");
    EXPECT_EQ(notes[0].toObject().value("level").toString(), "note");
    EXPECT_EQ(notes[0].toObject().value("kind").toString(), "picture");
    EXPECT_EQ(report.value("count").toInt(), 1) << "a label with notes alone is clean";
    EXPECT_EQ(findings[0].line(), "note: a note");
    EXPECT_EQ(findings[1].line(), "warning: a warning");
}

}  // namespace
}  // namespace easel
