// Text placed as a shaping engine places it: each glyph of kerned pairs and of a paragraph,
// in fonts scripts/setup installs, against HarfBuzz's own hb-shape; and the text properties
// of SVG, each held to an equivalent spelling of the same text.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRawFont>

#include <cmath>
#include <optional>

#include "case_name.h"
#include "read_document.h"
#include "svg.h"
#include "svg_text.h"

namespace easel {
namespace {

// Every program the tests start gets this long, then fails the test.
constexpr int kDeadlineMs = 60000;

// Starts the program and allows it the deadline twice, once to start and once to finish. It gives
// back standard output only after a normal exit with code 0, and nullopt otherwise. Only a timeout
// records a test failure, so a program that cannot start leaves the caller free to skip.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(kDeadlineMs))
        return std::nullopt;
    if (!p.waitForFinished(kDeadlineMs)) {
        // Killing the process and waiting again lets it end before the QProcess goes out of scope.
        p.kill();
        p.waitForFinished(kDeadlineMs);
        ADD_FAILURE() << program.toStdString() << " did not finish in time";
        return std::nullopt;
    }
    // A crash or a nonzero exit code counts the same as no output.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

// A glyph as hb-shape places it, in font units: its index and origin.
struct HbGlyph {
    // The glyph's index in the font file, compared as it stands with the index the layout chose.
    quint32 index;
    double x, y;
};

// Gives each glyph the pen position plus its offsets. For two glyphs with dx 0 and ax 600 each,
// the origins are x 0 and x 600. An empty result means hb-shape failed or gave nothing, and the
// test asserts against that.
std::vector<HbGlyph> hbShape(const QString& fontFile, const QString& text) {
    const auto out = run("hb-shape", {"--no-glyph-names", "--output-format=json", "--font-funcs=ot",
                                      fontFile, text});
    std::vector<HbGlyph> glyphs;
    if (!out)
        return glyphs;
    double pen = 0;
    for (const QJsonValue& v : QJsonDocument::fromJson(*out).array()) {
        const QJsonObject g = v.toObject();
        // Only dx, dy and ax are read, so y is the vertical offset alone and the pen moves only
        // along x.
        glyphs.push_back({quint32(g["g"].toInt()), pen + g["dx"].toDouble(), g["dy"].toDouble()});
        pen += g["ax"].toDouble();
    }
    return glyphs;
}

// name names the case, family is looked up through fc-match, and each '|' in text starts a new
// run.
struct ShapeCase {
    const char* name;
    const char* family;
    const char* text;
};

class TextShaping : public ::testing::TestWithParam<ShapeCase> {};

// Each glyph is the one HarfBuzz chose, within a hundredth of an em of where it put it, and
// the outline drawn is those glyphs there.
TEST_P(TextShaping, EveryGlyphSitsWhereHarfBuzzPutsIt) {
    // A version query that fails means hb-shape cannot run here, so the test is skipped rather
    // than failed.
    if (!run("hb-shape", {"--version"}))
        GTEST_SKIP() << "hb-shape is not installed (libharfbuzz-bin, scripts/setup)";
    const ShapeCase& c = GetParam();
    const auto file = run("fc-match", {"--format=%{file}", c.family});
    if (!file)
        GTEST_SKIP() << "fc-match is not installed (fontconfig)";
    const QString fontFile = QString::fromUtf8(*file);
    // At 1000 pixels per em, pathForGlyph gives outlines that the loop below scales by kSize/1000.
    const QRawFont face(fontFile, 1000);
    ASSERT_TRUE(face.isValid()) << fontFile.toStdString();
    // fontconfig substitutes a fallback for a missing family, and comparing against it would test
    // the wrong font.
    ASSERT_EQ(face.familyName(), c.family) << "fontconfig answers another family";

    // Runs of the same font, split at '|', shape as one text.
    constexpr double kSize = 50;
    // Each part becomes a run with the same family and size, so only the split between runs
    // differs from one shaping of the whole text.
    std::vector<svg::TextRun> runs;
    for (const QString& part : QString::fromUtf8(c.text).split('|')) {
        svg::TextRun textRun;
        textRun.text = part;
        textRun.font.families = QStringList{QString(c.family)};
        textRun.font.size = kSize;
        runs.push_back(textRun);
    }
    // Only the first run is positioned. The later runs carry no x or y and must continue from
    // where the previous one ended.
    runs.front().x = {10};
    runs.front().y = {100};
    std::vector<std::vector<svg::PlacedGlyph>> perRun;
    QPainterPath laidOut;
    for (const QPainterPath& path : svg::layoutText(runs, nullptr, &perRun))
        laidOut.addPath(path);
    // Flattening every run's glyphs into one list lets glyph g be compared with HarfBuzz's glyph
    // g. For example, "A|V|To|ffi" is compared with "AVToffi".
    std::vector<std::vector<svg::PlacedGlyph>> placed(1);
    for (const auto& glyphs : perRun)
        placed[0].insert(placed[0].end(), glyphs.begin(), glyphs.end());
    // Removing the separators makes HarfBuzz kern and ligate across the run boundaries, such as A
    // with V, as one text.
    const std::vector<HbGlyph> expected = hbShape(fontFile, QString(c.text).remove('|'));
    ASSERT_FALSE(expected.empty()) << "hb-shape gave nothing";
    // Equal counts show that ligatures formed, or did not form, the same way on both sides.
    ASSERT_EQ(placed.at(0).size(), expected.size());

    // Converts font units to document units. With 2048 units per em, one unit is 50/2048, about
    // 0.024.
    const double unit = kSize / face.unitsPerEm();
    QPainterPath drawn;
    for (size_t g = 0; g < expected.size(); ++g) {
        const svg::PlacedGlyph& ours = placed[0][g];
        // HarfBuzz's y grows upwards and SVG's grows downwards, so the offset is subtracted from
        // the baseline at 100.
        const QPointF theirs(10 + expected[g].x * unit, 100 - expected[g].y * unit);
        // Qt names a face of one of several foundries "Family [foundry]".
        EXPECT_TRUE(ours.family == c.family || ours.family.startsWith(QString(c.family) + " ["))
            << ours.family.toStdString() << ", glyph " << g;
        EXPECT_EQ(ours.index, expected[g].index) << "glyph " << g;
        // The tolerance is a hundredth of an em, 0.5 at size 50.
        EXPECT_NEAR(ours.origin.x(), theirs.x(), 0.01 * kSize) << "glyph " << g;
        EXPECT_NEAR(ours.origin.y(), theirs.y(), 0.01 * kSize) << "glyph " << g;
        // Builds the reference outline from HarfBuzz's glyphs at HarfBuzz's origins, scaled from
        // the 1000-pixel face.
        drawn.addPath(QTransform(kSize / 1000, 0, 0, kSize / 1000, theirs.x(), theirs.y())
                          .map(face.pathForGlyph(expected[g].index)));
    }
    // The outline laid out covers what HarfBuzz's glyphs cover, point for point, but for
    // points within the tolerance of an edge.
    const QRectF box = drawn.boundingRect();
    const QRectF ours = laidOut.boundingRect();
    EXPECT_NEAR(ours.left(), box.left(), 0.01 * kSize);
    EXPECT_NEAR(ours.right(), box.right(), 0.01 * kSize);
    int differ = 0, inside = 0;
    // The grid has a spacing of 2 units. inside counts grid points within the reference outline,
    // and differ counts points where the two outlines disagree.
    const double step = 0.04 * kSize;
    for (double y = box.top(); y < box.bottom(); y += step)
        for (double x = box.left(); x < box.right(); x += step) {
            const bool in = drawn.contains(QPointF(x, y));
            inside += in;
            differ += in != laidOut.contains(QPointF(x, y));
        }
    EXPECT_GT(inside, 0);
    // At most one point in a hundred may differ; 5000 points inside allow 50. Because of integer
    // division, fewer than 100 points inside allow no difference at all.
    EXPECT_LE(differ, inside / 100) << differ << " of " << inside << " points differ";
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, TextShaping,
    ::testing::Values(
        ShapeCase{"AV", "DejaVu Sans", "AV"}, ShapeCase{"To", "DejaVu Sans", "To"},
        ShapeCase{"AcrossRuns", "DejaVu Sans", "A|V|To|ffi"},
        ShapeCase{"SerifPairs", "DejaVu Serif", "AVATAR To Yo"},
        ShapeCase{"UrwPairs", "Nimbus Sans", "AV To WAVE"},
        ShapeCase{"Paragraph", "DejaVu Sans",
                  "Typography: AVAST! We'll waft your \"kerned\" text to Yokohama, offering "
                  "fine ligatures & quirky figures (1/4, 3.14159) at 72%."},
        ShapeCase{"UrwParagraph", "Nimbus Roman",
                  "Very Toasty coffee, Wavy Lettering; fly off to Taiwan, AVIATOR."}),
    tessaly::test::caseName);

// --- Text properties: each spelling lays out as its plain equivalent --------------------------

QByteArray page(const QString& body) {
    // Every case shares a 400 by 200 page whose default family is DejaVu Sans, so only the body
    // differs.
    return QString(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"200\" "
               "viewBox=\"0 0 400 200\" font-family=\"DejaVu Sans\">%1</svg>")
        .arg(body)
        .toUtf8();
}

// The extent of the file's text, in document points, and how many anchors its outlines have.
struct Laid {
    QRectF box;
    // Equal counts show the same glyph outlines were made, not just the same extent.
    size_t anchors = 0;
};

// Sums the anchors of an art and, recursively, of all its members, so a whole text group is
// counted.
size_t anchorsIn(const Document& doc, ArtId id) {
    const Art* a = doc.art(id);
    size_t n = a->anchors.size();
    for (ArtId m : a->members)
        n += anchorsIn(doc, m);
    return n;
}

// Reads the page and measures the group of its first layer. Text that makes no outlines gives a
// null box and no anchors.
Laid layOut(const QString& body) {
    const Document doc = fixture::readDocument(page(body));
    const ArtId top = doc.layers().at(0).group;
    bool empty = true;
    const Rect r = doc.bounds(top, &empty);
    if (empty)
        return {};
    // Normalizing keeps left below right and top below bottom, whichever way the bounds run.
    return {QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1)).normalized(), anchorsIn(doc, top)};
}

struct Equivalent {
    const char* name;
    const char* spelled;
    const char* plain;
};

class TextProperties : public ::testing::TestWithParam<Equivalent> {};

TEST_P(TextProperties, LayOutAsTheirPlainEquivalent) {
    const Equivalent& c = GetParam();
    const Laid spelled = layOut(c.spelled);
    const Laid plain = layOut(c.plain);
    // Without outlines in the plain text, two empty results would match trivially.
    ASSERT_GT(plain.anchors, 0u);
    const QRectF a = spelled.box, b = plain.box;
    constexpr double kTolerance = 0.05;  // points
    EXPECT_NEAR(a.left(), b.left(), kTolerance) << c.spelled;
    EXPECT_NEAR(a.right(), b.right(), kTolerance) << c.spelled;
    EXPECT_NEAR(a.top(), b.top(), kTolerance) << c.spelled;
    EXPECT_NEAR(a.bottom(), b.bottom(), kTolerance) << c.spelled;
    EXPECT_EQ(spelled.anchors, plain.anchors) << c.spelled;
}

// For example, 2em of an inherited 20 is 40, 150% of 20 is 30, and 3ex of 20 is held to 30, half
// an em per ex. In InnerListsWinWhileTheyLast, the outer dx list 0 1 2 3 indexes the characters a
// b c d. The tspan's single 20 covers only b, then c and d take the outer 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Svg, TextProperties,
    ::testing::Values(
        Equivalent{"SizeInEm",
                   "<g font-size=\"20\"><text x=\"9\" y=\"99\" font-size=\"2em\">Em</text></g>",
                   "<text x=\"9\" y=\"99\" font-size=\"40\">Em</text>"},
        Equivalent{"SizeInEx",
                   "<g font-size=\"20\"><text x=\"9\" y=\"99\" font-size=\"3ex\">Ex</text></g>",
                   "<text x=\"9\" y=\"99\" font-size=\"30\">Ex</text>"},
        Equivalent{
            "SizeInPercent",
            "<g font-size=\"20\"><text x=\"9\" y=\"99\" style=\"font-size:150%\">Pc</text></g>",
            "<text x=\"9\" y=\"99\" font-size=\"30\">Pc</text>"},
        Equivalent{"NumericWeight", "<text x=\"9\" y=\"99\" font-weight=\"700\">Heavy</text>",
                   "<text x=\"9\" y=\"99\" font-weight=\"bold\">Heavy</text>"},
        Equivalent{"WeightBetweenFaces", "<text x=\"9\" y=\"99\" font-weight=\"650\">Heavy</text>",
                   "<text x=\"9\" y=\"99\" font-weight=\"bold\">Heavy</text>"},
        Equivalent{"Bolder",
                   "<text x=\"9\" y=\"99\"><tspan font-weight=\"bolder\">Heavy</tspan></text>",
                   "<text x=\"9\" y=\"99\" font-weight=\"bold\">Heavy</text>"},
        Equivalent{
            "Lighter",
            "<g font-weight=\"bold\"><text x=\"9\" y=\"99\" font-weight=\"lighter\">Li</text></g>",
            "<text x=\"9\" y=\"99\" font-weight=\"normal\">Li</text>"},
        Equivalent{"LetterSpacingInEm",
                   "<text x=\"9\" y=\"99\" font-size=\"20\" letter-spacing=\"0.5em\">AVA</text>",
                   "<text x=\"9\" y=\"99\" font-size=\"20\" letter-spacing=\"10\">AVA</text>"},
        Equivalent{"WordSpacing",
                   "<text x=\"9\" y=\"99\" font-size=\"20\" word-spacing=\"1em\">a b</text>",
                   "<text x=\"9\" y=\"99\" font-size=\"20\"><tspan>a</tspan><tspan dx=\"20\"> "
                   "b</tspan></text>"},
        Equivalent{"DefaultSpaceDropsNewlines", "<text x=\"9\" y=\"99\">  A&#10;V  </text>",
                   "<text x=\"9\" y=\"99\">AV</text>"},
        Equivalent{"KeptSpaceInATspan",
                   "<text x=\"9\" y=\"99\">a<tspan xml:space=\"preserve\">  </tspan>b</text>",
                   "<text x=\"9\" y=\"99\" xml:space=\"preserve\">a  b</text>"},
        Equivalent{"ListsReachIntoTspans",
                   "<text x=\"10 40 70\" y=\"50 60 70\">a<tspan>bc</tspan></text>",
                   "<text><tspan x=\"10\" y=\"50\">a</tspan><tspan x=\"40\" y=\"60\">b</tspan>"
                   "<tspan x=\"70\" y=\"70\">c</tspan></text>"},
        Equivalent{"InnerListsWinWhileTheyLast",
                   "<text x=\"10\" y=\"50\" dx=\"0 1 2 3\">a<tspan dx=\"20\">bc</tspan>d</text>",
                   "<text x=\"10\" y=\"50\">a<tspan dx=\"20\">b</tspan><tspan dx=\"2\">c</tspan>"
                   "<tspan dx=\"3\">d</tspan></text>"},
        Equivalent{"DyInEm",
                   "<text x=\"9\" y=\"50\" font-size=\"20\">a<tspan dy=\"1em\">b</tspan></text>",
                   "<text x=\"9\" y=\"50\" font-size=\"20\">a<tspan dy=\"20\">b</tspan></text>"},
        Equivalent{"KerningAcrossAColourChange",
                   "<text x=\"9\" y=\"99\">A<tspan fill=\"red\">V</tspan>A</text>",
                   "<text x=\"9\" y=\"99\">AVA</text>"},
        Equivalent{"AnchorOnATspan",
                   "<text y=\"99\"><tspan x=\"200\" text-anchor=\"end\">End</tspan></text>",
                   "<text x=\"200\" y=\"99\" text-anchor=\"end\">End</text>"},
        Equivalent{"AnchorOfTheChunksFirstCharacter",
                   "<text x=\"200\" y=\"99\"><tspan text-anchor=\"middle\">Mi</tspan>d</text>",
                   "<text x=\"200\" y=\"99\" text-anchor=\"middle\">Mi<tspan>d</tspan></text>"}),
    tessaly::test::caseName);

// An anchored chunk ends, or is centred, on its x: the anchors are not all the same.
TEST(TextAnchors, ChunksEndAndCentreOnTheirX) {
    const QRectF end =
        layOut("<text x=\"200\" y=\"99\"><tspan text-anchor=\"end\">Ending</tspan></text>").box;
    const QRectF middle =
        layOut("<text><tspan x=\"200\" y=\"99\" text-anchor=\"middle\">Middle</tspan></text>").box;
    // The document is in points and the page is 400 user units wide at width 400, so x 200 lands
    // at 200 × 0.75 = 150 points.
    constexpr double kX = 200 * 0.75;  // points
    // The right edge may fall short of x by the last glyph's side bearing, within 2 points.
    EXPECT_NEAR(end.right(), kX, 2) << "the last glyph's side bearing at most";
    // The right edge must never pass x by more than 0.01 points.
    EXPECT_LT(end.right(), kX + 0.01);
    EXPECT_NEAR(middle.center().x(), kX, 2);
}

}  // namespace
}  // namespace easel
