// A sheet of many labels as the real `easel --batch --sheet` writes it after a real job with
// the real plug-in and Tessaly, measured on the written file: how far apart the copies' bleed
// outlines lie, where the registration marks are and what comes near them, and the refusals.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <vector>

#include "batch.h"
#include "case_name.h"
#include "document.h"
#include "easel_program.h"
#include "segment_distance.h"
#include "sheet_options.h"
#include "svg.h"

namespace tessaly::e2e {
namespace {

// Points per millimetre: 72 pt to the inch divided by 25.4 mm to the inch, so 3 * mm is about
// 8.504 pt and 5 * mm about 14.173 pt.
constexpr double mm = 72 / 25.4;

// A green label 200 x 60 pt with a red line down its middle.
constexpr char kLabel[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    width="340pt" height="140pt" viewBox="0 0 340 140">
  <rect id="paper" x="10" y="10" width="200" height="60" fill="#20a040"/>
  <rect id="centre" x="109" y="10" width="2" height="60" fill="#d02020"/>
</svg>
)svg";

using Polygon = std::vector<QPointF>;

// Flattens what it is fed, each cubic in 64 straight pieces.
class Flattener : public easel::PathSink {
public:
    // Each move and line records its end in last_, so that a following curve knows where it
    // starts.
    void moveTo(const QPointF& p) override { points.push_back(last_ = p); }
    void lineTo(const QPointF& p) override { points.push_back(last_ = p); }
    // Samples the cubic Bernstein form at t = k/64 for k from 1 to 64. k = 0 is skipped because p0
    // is already the previous point. At k = 64, s is 0 and the sum reduces to p, so the last
    // sample lands on the end point.
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override {
        const QPointF p0 = last_;
        for (int k = 1; k <= 64; ++k) {
            const double t = k / 64.0, s = 1 - t;
            points.push_back(s * s * s * p0 + 3 * s * s * t * c1 + 3 * s * t * t * c2 +
                             t * t * t * p);
        }
        // Keeps a chain of curves continuous: the next curve starts where this one ended.
        last_ = p;
    }
    // Adds no point, because distance() wraps from the last vertex back to the first with a
    // modulo, and that covers the closing edge.
    void closePath() override {}
    Polygon points;

private:
    // Is (0,0) until the first moveTo, so a curve fed before any move would start from the origin.
    QPointF last_;
};

using tessaly::test::pointToSegment;

// The least distance between two closed outlines that do not cross (vertex to edge both ways).
double distance(const Polygon& a, const Polygon& b) {
    // Starts far above any real distance. If either outline is empty, no segment is measured and
    // 1e300 comes back.
    double best = 1e300;
    // Pass 0 takes a's vertices against b's edges and pass 1 the reverse. When two outlines do not
    // cross, their nearest approach always touches a vertex of one of them, so checking both ways
    // finds it.
    for (int pass = 0; pass < 2; ++pass) {
        const Polygon& v = pass ? b : a;
        const Polygon& e = pass ? a : b;
        for (const QPointF& p : v)
            for (size_t j = 0; j < e.size(); ++j)
                best = std::min(best, pointToSegment(p, e[j], e[(j + 1) % e.size()]));
    }
    return best;
}

// Returns the axis-aligned bounding box of the points. An empty polygon gives an inverted
// rectangle from (1e300, 1e300) to (-1e300, -1e300).
QRectF extent(const Polygon& p) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const QPointF& q : p) {
        x0 = std::min(x0, q.x());
        y0 = std::min(y0, q.y());
        x1 = std::max(x1, q.x());
        y1 = std::max(y1, q.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

class EaselSheet : public EaselProgram {
protected:
    void SetUp() override {
        EaselProgram::SetUp();
        // Writes the label again before every test, so each test reads the same input in its own
        // directory.
        writeFile("label.svg", kLabel);
    }

    // Runs the same job each time: paper and centre selected, a 70 pt top and a 50 pt bottom. The
    // sheet arguments are appended last.
    EaselRun runSheet(const QStringList& sheet, const QString& output) {
        return run(QStringList{"--batch", path("label.svg"), "--select", "paper", "--select",
                               "centre", "--top", "70pt", "--bottom", "50pt", "--output",
                               path(output)} +
                   sheet);
    }

    // The outlines of the art named `name` in the written sheet.
    std::vector<Polygon> outlines(const easel::Document& doc, const QString& name) {
        // One polygon for each art whose name matches, in the order the document's arts map
        // iterates. It is empty when none matches.
        std::vector<Polygon> found;
        for (const auto& [id, art] : doc.state().arts) {
            if (art.name != name)
                continue;
            Flattener f;
            doc.emitOutline(id, f);
            found.push_back(f.points);
        }
        return found;
    }

    // Returns the "sheet" object of the first output line that has one. If no line has it, the
    // result is an empty object, whose fields then read as 0 or as empty.
    QJsonObject sheetLine(const EaselRun& r) {
        for (const QByteArray& line : r.lines()) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.contains("sheet"))
                return o["sheet"].toObject();
        }
        return {};
    }
};

TEST_F(EaselSheet, CopiesKeepTheSpacingAndTheMarksKeepClear) {
    // The run passes no --spacing, so this is the gap the test expects by default between
    // neighbouring bleed outlines.
    const double spacing = 3 * mm;
    const EaselRun r = runSheet({"--sheet", "A4", "--cut-line", "--bleed", "2mm"}, "sheet.svg");
    ASSERT_EQ(r.exitCode, easel::kExitCommitted) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("the sheet A4")) << r.err.toStdString();
    const QJsonObject sheet = sheetLine(r);

    easel::Document doc;
    QString error;
    ASSERT_TRUE(easel::readSvgFile(path("sheet.svg"), &doc, &error)) << error.toStdString();
    ASSERT_EQ(doc.artboards().size(), 1u);
    const easel::Rect page = doc.artboards().front().bounds.normalised();
    // Either orientation is accepted, but the reported one must agree with the artboard, and its
    // short and long sides must be A4's 210 and 297 mm.
    const bool landscape = page.width() > page.height();
    EXPECT_EQ(sheet["orientation"].toString(), landscape ? "landscape" : "portrait");
    EXPECT_NEAR(std::min(page.width(), page.height()), 210 * mm, 0.01);
    EXPECT_NEAR(std::max(page.width(), page.height()), 297 * mm, 0.01);

    const std::vector<Polygon> bleeds = outlines(doc, "Bleed Outline");
    // A 200 x 60 pt label with 2 mm bleed should tile an A4 sheet at least ten times. Each bleed
    // outline must pair with exactly one cut contour.
    ASSERT_GE(bleeds.size(), 10u);
    EXPECT_EQ(sheet["count"].toInt(), static_cast<int>(bleeds.size()));
    EXPECT_EQ(sheet["copies"].toArray().size(), static_cast<int>(bleeds.size()));
    EXPECT_EQ(outlines(doc, "CutContour").size(), bleeds.size());
    for (size_t i = 0; i < bleeds.size(); ++i) {
        const QRectF a = extent(bleeds[i]);
        // Every copy keeps a 5 mm margin to every page edge, within 0.01 pt.
        EXPECT_GE(a.left(), 5 * mm - 0.01);
        EXPECT_GE(a.top(), 5 * mm - 0.01);
        EXPECT_LE(a.right(), page.width() - 5 * mm + 0.01);
        EXPECT_LE(a.bottom(), page.height() - 5 * mm + 0.01);
        for (size_t j = i + 1; j < bleeds.size(); ++j) {
            // Skips pairs whose boxes still do not meet after a's box grows by the spacing on
            // every side. Such a pair cannot be closer than the spacing, and skipping it spares
            // the costly vertex-to-edge check.
            if (!a.adjusted(-spacing, -spacing, spacing, spacing).intersects(extent(bleeds[j])))
                continue;
            const double d = distance(bleeds[i], bleeds[j]);
            EXPECT_GE(d, spacing - 0.01) << "copies " << i << " and " << j << " are " << d
                                         << " pt apart, less than " << spacing;
        }
    }

    // Four 5 mm squares 10 mm inside the corners, and nothing printed within 5 mm of them.
    const std::vector<Polygon> marks = outlines(doc, "Registration Mark");
    ASSERT_EQ(marks.size(), 4u);
    std::vector<Polygon> others = bleeds;
    for (const Polygon& slug : outlines(doc, "Slug"))
        others.push_back(slug);
    // The corner's coordinates act as flags. 0 puts the square's near side 10 mm from that edge; 1
    // puts it at the far edge minus 15 mm, so the 5 mm square's outer side again lies 10 mm in. On
    // A4 portrait the bottom-right mark starts at (195, 282) mm.
    for (const QPointF corner : {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1), QPointF(1, 1)}) {
        const double x0 = corner.x() ? page.width() - 15 * mm : 10 * mm;
        const double y0 = corner.y() ? page.height() - 15 * mm : 10 * mm;
        const QRectF expected(x0, y0, 5 * mm, 5 * mm);
        // Identifies the mark by its top-left corner alone; its size is checked after it is found.
        const auto mark = std::find_if(marks.begin(), marks.end(), [&](const Polygon& m) {
            return std::abs(extent(m).left() - expected.left()) < 0.01 &&
                   std::abs(extent(m).top() - expected.top()) < 0.01;
        });
        ASSERT_NE(mark, marks.end()) << "no mark at " << x0 << ", " << y0;
        const QRectF got = extent(*mark);
        EXPECT_NEAR(got.width(), 5 * mm, 0.01);
        EXPECT_NEAR(got.height(), 5 * mm, 0.01);
        // Every bleed outline and every slug outline must stay at least 5 mm, about 14.17 pt, from
        // each mark.
        for (const Polygon& o : others) {
            const double d = distance(*mark, o);
            EXPECT_GE(d, 5 * mm - 0.01)
                << "art " << d << " pt from the mark at " << x0 << ", " << y0;
        }
    }
}

TEST_F(EaselSheet, CopiesAndCropMarksAsAsked) {
    // A custom 300 x 200 mm sheet with exactly five copies, crop marks and an 8 mm spacing. The
    // report must echo the spacing in points.
    const EaselRun r = runSheet({"--sheet", "300x200mm", "--copies", "5", "--marks", "crop",
                                 "--spacing", "8mm", "--cut-line"},
                                "five.svg");
    ASSERT_EQ(r.exitCode, easel::kExitCommitted) << r.err.toStdString();
    const QJsonObject sheet = sheetLine(r);
    EXPECT_EQ(sheet["count"].toInt(), 5);
    EXPECT_EQ(sheet["marks"].toString(), "crop");
    EXPECT_NEAR(sheet["spacing"].toObject()["pt"].toDouble(), 8 * mm, 1e-9);
    easel::Document doc;
    QString error;
    ASSERT_TRUE(easel::readSvgFile(path("five.svg"), &doc, &error)) << error.toStdString();
    EXPECT_EQ(outlines(doc, "CutContour").size(), 5u);
    // Asking for crop marks leaves no registration marks on the sheet.
    EXPECT_TRUE(outlines(doc, "Registration Mark").empty());
    // Two marks at each of a sector's four trim corners, beyond the corner along its sides,
    // 3 mm long where the spacing leaves room for them.
    const std::vector<Polygon> crops = outlines(doc, "Crop Mark");
    // 5 copies x 4 corners x 2 marks gives 40.
    ASSERT_EQ(crops.size(), 5u * 4 * 2);
    for (const Polygon& mark : crops) {
        // Length is measured as the straight distance from the first point to the last, which for
        // a straight tick is its full length of about 8.50 pt.
        const QPointF d = mark.back() - mark.front();
        EXPECT_NEAR(std::hypot(d.x(), d.y()), 3 * mm, 0.01);
    }
}

// --sheet is refused while the arguments are parsed, both beside --release and in --template mode,
// with the same opening words.
TEST(SheetArguments, BelongToAJob) {
    const QStringList release{"--batch", "in.svg", "--select", "a",      "--release",
                              "--sheet", "A4",     "--output", "out.svg"};
    const QStringList templ{"--template", "--top",   "80mm", "--bottom", "60mm",   "--height",
                            "90mm",       "--sheet", "A4",   "--output", "out.svg"};
    for (const QStringList& arguments : {release, templ}) {
        easel::EaselArguments parsed;
        QString error;
        EXPECT_FALSE(easel::parseArguments(arguments, &parsed, &error))
            << arguments.join(' ').toStdString();
        EXPECT_TRUE(error.startsWith("--sheet lays out a job's label")) << error.toStdString();
    }
}

struct SizeCase {
    const char* name;
    const char* typed;
    // Given in mm and compared after conversion to points. The "mm_across" case types 450x320mm
    // and expects 320 then 450, so the parser must put the shorter side first.
    double width, height;  // mm, the shorter side first
};

class SheetSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SheetSizes, ReadAsTyped) {
    const SizeCase& c = GetParam();
    // Between them, the cases show that parsing ignores surrounding spaces and letter case and
    // accepts a unit on each side.
    const std::optional<easel::SheetSize> s = easel::parseSheetSize(c.typed);
    ASSERT_TRUE(s.has_value()) << c.typed;
    EXPECT_NEAR(s->width, c.width * mm, 1e-6) << c.typed;
    EXPECT_NEAR(s->height, c.height * mm, 1e-6) << c.typed;
}

INSTANTIATE_TEST_SUITE_P(Cases, SheetSizes,
                         ::testing::Values(SizeCase{"a4", "a4", 210, 297},
                                           SizeCase{"SRA3", " SRA3 ", 320, 450},
                                           SizeCase{"letter", "Letter", 215.9, 279.4},
                                           SizeCase{"tabloid", "TABLOID", 279.4, 431.8},
                                           SizeCase{"in_12x18", "12x18in", 304.8, 457.2},
                                           SizeCase{"in_13x19", "13x19in", 330.2, 482.6},
                                           SizeCase{"mm_across", "450x320mm", 320, 450},
                                           SizeCase{"units_each", "12in x 457.2mm", 304.8, 457.2},
                                           SizeCase{"cm", "32 x 45 cm", 320, 450}),
                         tessaly::test::caseName);

struct BadSheet {
    const char* name;
    QStringList arguments;
    const char* message;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const BadSheet& c, std::ostream* os) {
    *os << c.name;
}

// Combines the sheet fixture, which writes the label and runs the job, with a BadSheet parameter.
class EaselSheetRefuses : public EaselSheet, public ::testing::WithParamInterface<BadSheet> {};

TEST_P(EaselSheetRefuses, WithAClearMessageAndNothingWritten) {
    const BadSheet& c = GetParam();
    const EaselRun r = runSheet(c.arguments, "sheet.pdf");
    EXPECT_EQ(r.exitCode, easel::kExitUsage) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    // A refused run must leave no output behind, not even a partial PDF.
    EXPECT_FALSE(QFile::exists(path("sheet.pdf")));
}

// Each case pairs bad sheet arguments with a fragment that the error text must contain. The
// fragment need not be the whole message.
INSTANTIATE_TEST_SUITE_P(
    Cases, EaselSheetRefuses,
    ::testing::Values(
        BadSheet{"unknown_size", {"--sheet", "B7"}, "--sheet takes A4, A3, SRA3"},
        BadSheet{"size_without_unit", {"--sheet", "300x450"}, "--sheet takes"},
        BadSheet{"size_too_small_for_paper", {"--sheet", "10x10mm"}, "--sheet takes"},
        BadSheet{"size_absurd", {"--sheet", "9000x9000mm"}, "--sheet takes"},
        BadSheet{"sheet_too_small_for_one_label",
                 {"--sheet", "60x60mm"},
                 "does not fit on the sheet 60 x 60 mm"},
        BadSheet{"marks_take_the_room", {"--sheet", "90x40mm", "--cut-line"}, "registration marks"},
        BadSheet{"negative_spacing", {"--sheet", "A4", "--spacing", "-1mm"}, "from 0 to 100 mm"},
        BadSheet{"absurd_spacing", {"--sheet", "A4", "--spacing", "2000mm"}, "from 0 to 100 mm"},
        BadSheet{"spacing_not_a_length", {"--sheet", "A4", "--spacing", "wide"}, "--spacing takes"},
        BadSheet{"no_copies", {"--sheet", "A4", "--copies", "0"}, "--copies takes"},
        BadSheet{"copies_not_a_number", {"--sheet", "A4", "--copies", "many"}, "--copies takes"},
        BadSheet{"absurd_copies", {"--sheet", "A4", "--copies", "99999"}, "--copies takes"},
        BadSheet{"more_copies_than_fit", {"--sheet", "A4", "--copies", "500"}, "labels fit on"},
        BadSheet{"unknown_marks", {"--sheet", "A4", "--marks", "dots"}, "--marks takes"},
        BadSheet{"copies_without_a_sheet", {"--copies", "4"}, "needs --sheet SIZE"}),
    tessaly::test::caseName);

}  // namespace
}  // namespace tessaly::e2e
