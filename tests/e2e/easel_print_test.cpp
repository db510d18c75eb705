// Print production through the real `easel` program: the cut line, the bleed, the sector's
// dimensions, overlap warnings and cup templates, checked against a cone worked out from first
// principles (tests/support/reference_cone.h), not against the product's own geometry.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSvgRenderer>

#include <cmath>

#include "case_name.h"
#include "document.h"
#include "easel_program.h"
#include "mockup.h"
#include "reference_cone.h"
#include "svg.h"
#include "warp.h"

namespace tessaly::e2e {
namespace {

using tessaly::test::Fit;
using tessaly::test::ReferenceSector;

// Points per millimetre (72 pt per inch over 25.4 mm, about 2.835). Documents read back measure in
// points, so every mm value is multiplied by this before comparing.
constexpr double kMm = 72 / 25.4;
// What the print shop checks: a twentieth of a point.
constexpr double kTolerance = 0.05;

// One artboard of 120 x 60 mm; the background reaches 3 mm beyond it all round, as designers
// draw bleed.
constexpr char kDrawing[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
    width="120mm" height="60mm" viewBox="0 0 120 60">
  <sodipodi:namedview inkscape:document-units="mm"/>
  <g inkscape:groupmode="layer" inkscape:label="Art">
    <rect id="background" x="-3" y="-3" width="126" height="66" fill="#2a9d8f"/>
    <rect id="band" x="-3" y="20" width="126" height="20" fill="#e9c46a"/>
    <circle id="dot" cx="60" cy="30" r="8" fill="#e76f51"/>
  </g>
</svg>
)svg";

// "@" stands for the temporary folder. job() replaces it in every argument, including those passed
// in `more`.
const QStringList kJob = {"--batch", "@/label.svg", "--artboard"};

QStringList job(const QString& folder, const QStringList& more) {
    QStringList arguments = kJob + more;
    arguments.replaceInStrings("@", folder);
    return arguments;
}

// Art named `name` among an envelope's contents.
const easel::Art* findInContents(const easel::Document& doc, const easel::Art& envelope,
                                 const QString& name) {
    // `found` is overwritten at each match and stays null when no art in the contents has that
    // name.
    const easel::Art* found = nullptr;
    auto look = [&](const easel::Art& a) {
        if (a.name == name)
            found = &a;
        return true;
    };
    doc.walkFrom(envelope.contents, look);
    return found;
}

// A document read back has nothing selected: this is its last label.
const easel::Art* labelEnvelope(const easel::Document& doc) {
    return doc.art(easel::findLabelEnvelope(doc, false));
}

// Every point of a path's outline, sampled finely along each cubic.
template <typename F>
void forEachOutlinePoint(const easel::Art& path, F f) {
    // A closed path has n segments, the last one wrapping back to anchor 0 through the modulo; an
    // open path has n - 1. Each cubic runs from an anchor's point through its out handle and the
    // next anchor's in handle. It is sampled at the 21 values 0, 0.05, ..., 1, so shared end
    // points are visited twice.
    const auto& a = path.anchors;
    const size_t n = a.size();
    for (size_t k = 0; k < (path.closed ? n : n - 1); ++k) {
        const easel::Cubic c{a[k].p, a[k].out, a[(k + 1) % n].in, a[(k + 1) % n].p};
        for (int s = 0; s <= 20; ++s)
            f(c.at(s / 20.0));
    }
}

class EaselPrint : public EaselProgram {
protected:
    void SetUp() override {
        EaselProgram::SetUp();
        // Every print test starts from the same label.svg, the file that kJob names.
        writeFile("label.svg", kDrawing);
    }

};

// `top` and `bottom` are the cup's diameters. `align` is passed to --align, and `fit` is the
// matching choice for the reference cone.
struct CutCase {
    const char* name;
    double top, bottom;  // mm
    const char* align;
    Fit fit;
};

// Lets gtest print a parameter as its case name alone.
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class EaselCutLine : public EaselPrint, public ::testing::WithParamInterface<CutCase> {};

TEST_P(EaselCutLine, LiesOnTheConesExactSector) {
    const CutCase& c = GetParam();
    const EaselRun r = run(job(
        dir.path(), {"--top", QString("%1mm").arg(c.top), "--bottom", QString("%1mm").arg(c.bottom),
                     "--align", c.align, "--cut-line", "--output", path("out.svg")}));
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const easel::Document doc = readBack("out.svg");
    ASSERT_FALSE(doc.layers().empty());
    // The cut contour must be the last layer, so it is drawn over everything else.
    const easel::Layer& front = doc.layers().back();
    EXPECT_EQ(front.name, "CutContour") << "the cut line lies in front of everything";
    const easel::Art* group = doc.art(front.group);
    // The cut layer's group must hold exactly one member: the closed cut path.
    ASSERT_EQ(group->members.size(), 1u);
    const easel::Art* cut = doc.art(group->members[0]);
    ASSERT_EQ(cut->type, plugin::host::ArtType::Path);
    EXPECT_TRUE(cut->closed);
    // A fill paint is allowed only if its colour kind is None, so the cut line never fills.
    EXPECT_FALSE(cut->style.fillPaint && cut->style.fill.kind != plugin::host::ColorKind::None);
    EXPECT_TRUE(cut->style.strokePaint);
    // Stroke components are compared exactly: red 1, green 0, blue 1, with a 0.25 pt width.
    EXPECT_EQ(cut->style.stroke.red, 1);
    EXPECT_EQ(cut->style.stroke.green, 0);
    EXPECT_EQ(cut->style.stroke.blue, 1);
    EXPECT_NEAR(cut->style.strokeWidth, 0.25, 1e-9);

    // The reference sector is built from the artboard's bounds in points and the diameters
    // converted to points. It does not depend on easel's own geometry.
    const easel::Rect R = doc.artboards().at(0).bounds;
    const ReferenceSector ref =
        test::referenceSector(c.top * kMm, c.bottom * kMm, c.fit, R.x0, R.y0, R.x1, R.y1);
    // `worst` is the largest distance from any sampled cut point to the reference outline. It must
    // stay under 0.05 pt.
    double worst = 0;
    forEachOutlinePoint(*cut, [&](const QPointF& p) {
        worst = std::max(worst, ref.distanceToOutline(p.x(), p.y()));
    });
    EXPECT_LT(worst, kTolerance);
    // This checks the sector's four corners: the inner and outer radius at ±angle/2 from the axis.
    // The cosine term flips sign when the sector opens downward, so each corner lies on the
    // correct side of the apex. Each corner needs an anchor within tolerance.
    for (double radius : {ref.inner, ref.outer}) {
        for (double side : {-1.0, 1.0}) {
            const double a = side * ref.angle / 2;
            const QPointF corner(ref.apexX + radius * std::sin(a),
                                 ref.apexY + radius * std::cos(a) * (ref.downward ? -1 : 1));
            double nearest = 1e300;
            for (const easel::Anchor& anchor : cut->anchors)
                nearest = std::min(
                    nearest, std::hypot(anchor.p.x() - corner.x(), anchor.p.y() - corner.y()));
            EXPECT_LT(nearest, kTolerance) << "a corner at radius " << radius;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EaselCutLine,
    ::testing::Values(CutCase{"cup_fitted_to_top", 80, 60, "top", Fit::Top},
                      CutCase{"cup_fitted_to_middle", 80, 60, "middle", Fit::Middle},
                      CutCase{"bowl_widening_downward", 60, 90, "bottom", Fit::Bottom},
                      CutCase{"lampshade", 200, 120, "bottom", Fit::Bottom}),
    tessaly::test::caseName);

// `bleed` is the text given to --bleed. `bleedMm` is its value in mm; the "3" case has no unit and
// is read in the document's unit, mm.
struct BleedCase {
    const char* name;
    double top, bottom;  // mm
    const char* bleed;
    double bleedMm;  // the clip's offset
    const char* align;
    Fit fit;
};

void PrintTo(const BleedCase& c, std::ostream* os) {
    *os << c.name;
}

class EaselBleed : public EaselPrint, public ::testing::WithParamInterface<BleedCase> {};

// The background reaches 3 mm beyond the artboard on every side. Bent, it must reach 3 mm
// beyond every edge of the sector, measured square to the edge: radially beyond the arcs,
// perpendicular beyond the straight edges, from their top to their bottom.
TEST_P(EaselBleed, IsUniformAlongAllFourEdges) {
    const BleedCase& c = GetParam();
    const EaselRun r = run(job(
        dir.path(), {"--top", QString("%1mm").arg(c.top), "--bottom", QString("%1mm").arg(c.bottom),
                     "--align", c.align, "--bleed", c.bleed, "--output", path("out.svg")}));
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const easel::Document doc = readBack("out.svg");
    const easel::Rect R = doc.artboards().at(0).bounds;
    const ReferenceSector ref =
        test::referenceSector(c.top * kMm, c.bottom * kMm, c.fit, R.x0, R.y0, R.x1, R.y1);
    // The flat bounds of "background" are taken inside the envelope. MeshMap then carries flat
    // points through the envelope's mesh to where they print.
    const easel::Art* envelope = labelEnvelope(doc);
    ASSERT_NE(envelope, nullptr);
    const easel::Art* background = findInContents(doc, *envelope, "background");
    ASSERT_NE(background, nullptr);
    const easel::Rect art = doc.bounds(background->id);
    const easel::MeshMap map(doc.art(envelope->meshArt)->mesh, doc.bounds(envelope->contents));

    // The expected reach is the background's 3 mm overhang past the artboard, whatever --bleed
    // asks. So the 5 mm case still expects 3 mm here.
    const double reach = 3 * kMm;
    double worst = 0;
    // 201 evenly spaced samples along each of the four edges of the flat art.
    for (int k = 0; k <= 200; ++k) {
        const double f = k / 200.0;
        const double x = R.x0 + f * R.width(), y = R.y0 + f * R.height();
        double radius, phi;
        // Beyond the straight edges, square to them.
        for (double side : {-1.0, 1.0}) {
            const QPointF p = map.map({side < 0 ? art.x0 : art.x1, y});
            ref.local(p.x(), p.y(), &radius, &phi);
            // local() gives the radius and angle from the apex. A point exactly on a straight edge
            // has phi = side * angle / 2, so `across` is 0 there. The factor `side` makes outward
            // positive on both edges.
            const double across = radius * std::sin(phi - side * ref.angle / 2) * side;
            worst = std::max(worst, std::fabs(across - reach));
        }
        // Beyond the arcs, radially. The top edge is the outer arc unless the cone widens
        // downward.
        ref.local(map.map({x, art.y1}).x(), map.map({x, art.y1}).y(), &radius, &phi);
        worst = std::max(
            worst, std::fabs(std::fabs(radius - (ref.downward ? ref.inner : ref.outer)) - reach));
        ref.local(map.map({x, art.y0}).x(), map.map({x, art.y0}).y(), &radius, &phi);
        worst = std::max(
            worst, std::fabs(std::fabs(radius - (ref.downward ? ref.outer : ref.inner)) - reach));
    }
    EXPECT_LT(worst, kTolerance) << "the bent background's reach beyond the sector";

    // And it is clipped to the sector grown by the bleed.
    const easel::Art* group = doc.art(envelope->parent);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->clipped);
    const easel::Art* clip = doc.art(group->members.front());
    ASSERT_TRUE(clip->clipping);
    // Every sampled clip point must lie exactly `offset` from the sector's outline. For 5 mm that
    // is 14.17 pt, even though the art reaches only 8.50 pt. Points the reference flags as corners
    // are left out of the farthest check only; they still count toward the nearest.
    const double offset = c.bleedMm * kMm;
    double nearest = 1e300, farthest = 0;
    forEachOutlinePoint(*clip, [&](const QPointF& p) {
        bool corner = false;
        const double d = ref.distanceToOutline(p.x(), p.y(), &corner);
        nearest = std::min(nearest, d);
        if (!corner)
            farthest = std::max(farthest, d);
    });
    EXPECT_NEAR(nearest, offset, kTolerance);
    EXPECT_NEAR(farthest, offset, kTolerance);
}

// With a bleed wider than the art, the art keeps its 3 mm and the rest of the band stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, EaselBleed,
    ::testing::Values(BleedCase{"fitted_to_top", 80, 60, "3mm", 3, "top", Fit::Top},
                      BleedCase{"fitted_to_middle", 80, 60, "3mm", 3, "middle", Fit::Middle},
                      BleedCase{"wider_than_the_art", 80, 60, "5mm", 5, "bottom", Fit::Bottom},
                      BleedCase{"in_the_documents_unit", 80, 60, "3", 3, "top", Fit::Top},
                      BleedCase{"bowl_widening_downward", 60, 90, "3mm", 3, "middle", Fit::Middle}),
    tessaly::test::caseName);

TEST_F(EaselPrint, DimensionsComeInWordsAndAsJsonBeforeTheAnswer) {
    const EaselRun r = run(job(dir.path(), {"--top", "80mm", "--bottom", "60mm", "--align",
                                            "middle", "--output", path("out.svg")}));
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Standard output ends with the answer line, and the dimensions JSON is the line just before
    // it.
    const QList<QByteArray> lines = r.lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(r.answer().value("committed").toBool()) << "the companion's answer stays last";
    const QJsonObject d = QJsonDocument::fromJson(lines[lines.size() - 2]).object();
    ASSERT_FALSE(d.isEmpty()) << r.out.toStdString();

    // Slant 60 mm, D 80, d 60: the rims lie 60 * 80 / 20 = 240 and 180 mm from the apex; the
    // 120 mm label on the middle circle (210 mm) opens 120 / 210 rad.
    const double angle = 120.0 / 210;
    auto mm = [&](const char* key) { return d.value(key).toObject().value("mm").toDouble(); };
    auto pt = [&](const char* key) { return d.value(key).toObject().value("pt").toDouble(); };
    EXPECT_EQ(d.value("unit").toString(), "mm");
    EXPECT_FALSE(d.value("flat").toBool());
    EXPECT_NEAR(mm("outerRadius"), 240, 1e-6);
    EXPECT_NEAR(pt("outerRadius"), 240 * kMm, 1e-6);
    EXPECT_NEAR(mm("innerRadius"), 180, 1e-6);
    // The angle is reported in degrees: 120 / 210 rad is about 32.74 degrees.
    EXPECT_NEAR(d.value("angle").toDouble(), angle * 180 / M_PI, 1e-9);
    EXPECT_NEAR(mm("chord"), 2 * 240 * std::sin(angle / 2), 1e-6);
    EXPECT_NEAR(mm("width"), 2 * 240 * std::sin(angle / 2), 1e-6);
    // The outer arc's chord is the label's width. The height runs from the outer arc at the axis
    // to the inner arc's ends at ±angle/2: 240 - 180 cos(angle / 2).
    EXPECT_NEAR(mm("height"), 240 - 180 * std::cos(angle / 2), 1e-6);
    EXPECT_NEAR(mm("slantHeight"), 60, 1e-6);
    // The radius difference is (80 - 60) / 2 = 10, so the vertical height is sqrt(3600 - 100) =
    // 59.16 mm.
    EXPECT_NEAR(mm("verticalHeight"), std::sqrt(60.0 * 60 - 10 * 10), 1e-6);
    // The label is fitted on the middle circle, whose diameter is (80 + 60) / 2 = 70 mm.
    EXPECT_NEAR(mm("circumference"), 70 * M_PI, 1e-6);
    EXPECT_FALSE(d.value("overlaps").toBool());
    EXPECT_FALSE(d.contains("overlap"));

    // 240 mm times 72 / 25.4 is 680.31 pt.
    EXPECT_TRUE(r.err.contains("outer radius 240.00 mm (680.31 pt)")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("vertical height 59.16 mm")) << r.err.toStdString();
}

// A 120 mm label on a cup 30 mm across the top wraps 120 - 30 pi = 25.75 mm too far.
TEST_F(EaselPrint, AnOverlapIsAWarningAndStrictRefusesIt) {
    // The top rim's circumference is 30 pi = 94.25 mm, less than the 120 mm label.
    const QStringList overlapping = job(dir.path(), {"--top", "30mm", "--bottom", "25mm"});
    const EaselRun warned = run(overlapping + QStringList{"--output", path("out.svg")});
    ASSERT_TRUE(warned.finished);
    // Without --strict, the overlap is only a warning and the run exits with 0.
    EXPECT_EQ(warned.exitCode, 0) << warned.err.toStdString();
    EXPECT_TRUE(warned.err.contains("warning: the wrapped label overlaps itself by 25.75 mm"))
        << warned.err.toStdString();
    const QList<QByteArray> lines = warned.lines();
    ASSERT_GE(lines.size(), 2);
    const QJsonObject d = QJsonDocument::fromJson(lines[lines.size() - 2]).object();
    EXPECT_TRUE(d.value("overlaps").toBool());
    EXPECT_NEAR(d.value("overlap").toObject().value("mm").toDouble(), 120 - 30 * M_PI, 1e-6);

    // The same job with --strict exits with 1, and strict.svg must not exist.
    const EaselRun strict =
        run(overlapping + QStringList{"--strict", "--output", path("strict.svg")});
    ASSERT_TRUE(strict.finished);
    EXPECT_EQ(strict.exitCode, 1) << strict.err.toStdString();
    EXPECT_TRUE(strict.err.contains("--strict")) << strict.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("strict.svg")));
}

// `extra` holds options appended to the template run. `gapMm` is the expected gap at the seam, and
// 0 means the label wraps the whole circumference.
struct TemplateCase {
    const char* name;
    QStringList extra;
    double gapMm;
};

void PrintTo(const TemplateCase& c, std::ostream* os) {
    *os << c.name;
}

class EaselTemplate : public EaselPrint, public ::testing::WithParamInterface<TemplateCase> {};

// A cup 80 mm across the top, 60 at the bottom and 95 high. The template, drawn on and bent
// for that cup, must wrap it: its bent top and bottom edges as long as the rims (less the
// gap, which shrinks toward the apex with the radius), and the side as long as the cup's.
TEST_P(EaselTemplate, BendsToFitTheCup) {
    const TemplateCase& c = GetParam();
    const EaselRun made = run(QStringList{"--template", "--top", "80mm", "--bottom", "60mm",
                                          "--height", "95mm", "--output", path("cup.svg")} +
                              c.extra);
    ASSERT_TRUE(made.finished);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    // The designer fills the artboard.
    easel::Document drawing = readBack("cup.svg");
    ASSERT_EQ(drawing.artboards().size(), 1u);
    const easel::Rect board = drawing.artboards()[0].bounds;
    // The artboard is the top rim's circumference less the gap, for example 80 pi = 251.33 mm with
    // no gap. Its height is the slant, hypot(95, 10) = 95.52 mm.
    EXPECT_NEAR(board.width(), 80 * kMm * M_PI - c.gapMm * kMm, 1e-6);
    EXPECT_NEAR(board.height(), std::hypot(95.0, 10.0) * kMm, 1e-6);
    const easel::Layer* artwork = nullptr;
    for (const easel::Layer& l : drawing.layers())
        if (l.name == "Artwork")
            artwork = &l;
    ASSERT_NE(artwork, nullptr);
    // A filled rectangle over the whole artboard stands for the designer's art. Its handles sit on
    // its anchors, so its edges are straight.
    easel::Art paper;
    paper.type = plugin::host::ArtType::Path;
    paper.name = "paper";
    paper.closed = true;
    for (const QPointF& p : {QPointF(board.x0, board.y0), QPointF(board.x1, board.y0),
                             QPointF(board.x1, board.y1), QPointF(board.x0, board.y1)})
        paper.anchors.push_back(easel::Anchor{p, p, p, true});
    paper.style.fillPaint = true;
    paper.style.fill = {plugin::host::ColorKind::Rgb, 0.9, 0.8, 0.5};
    // The rectangle goes into the Artwork layer's group before the document is saved as drawn.svg.
    drawing.addArt(artwork->group, paper);
    QString error;
    ASSERT_TRUE(easel::writeSvgFile(drawing, path("drawn.svg"), &error)) << error.toStdString();

    // drawn.svg is bent for the same cup with no --align and no gap option.
    const EaselRun bent = run({"--batch", path("drawn.svg"), "--artboard", "--top", "80mm",
                               "--bottom", "60mm", "--output", path("bent.svg")});
    ASSERT_TRUE(bent.finished);
    ASSERT_EQ(bent.exitCode, 0) << bent.err.toStdString();
    const easel::Document doc = readBack("bent.svg");
    const easel::Art* envelope = labelEnvelope(doc);
    ASSERT_NE(envelope, nullptr);
    const easel::Rect R = doc.artboards().at(0).bounds;
    const easel::MeshMap map(doc.art(envelope->meshArt)->mesh, doc.bounds(envelope->contents));

    // The length of a bent horizontal edge, measured as a polyline through 2001 mapped points.
    auto edgeLength = [&](double y) {
        double length = 0;
        QPointF last = map.map({R.x0, y});
        for (int k = 1; k <= 2000; ++k) {
            const QPointF p = map.map({R.x0 + R.width() * k / 2000, y});
            length += std::hypot(p.x() - last.x(), p.y() - last.y());
            last = p;
        }
        return length;
    };
    const double top = edgeLength(R.y1), bottom = edgeLength(R.y0);
    const double gap = c.gapMm * kMm;
    // The gap is cut from the top rim, so top + gap = pi D. The gap shrinks with the radius toward
    // the bottom, so bottom * (1 + gap / top) gives back pi d.
    const double D = (top + gap) / M_PI;
    const double d = bottom * (1 + gap / top) / M_PI;
    const QPointF upper = map.map({(R.x0 + R.x1) / 2, R.y1});
    const QPointF lower = map.map({(R.x0 + R.x1) / 2, R.y0});
    const double side = std::hypot(upper.x() - lower.x(), upper.y() - lower.y());
    EXPECT_NEAR(D, 80 * kMm, kTolerance);
    EXPECT_NEAR(d, 60 * kMm, kTolerance);
    // `side` is the slant along the middle. Taking away half the diameter difference, squared,
    // leaves the vertical height, which should be 95 mm.
    EXPECT_NEAR(std::sqrt(side * side - (D - d) * (D - d) / 4), 95 * kMm, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EaselTemplate,
    ::testing::Values(TemplateCase{"whole_circumference", {}, 0},
                      TemplateCase{"with_a_gap_at_the_seam", {"--gap", "4mm"}, 4},
                      TemplateCase{"with_bleed_guides", {"--bleed", "3mm"}, 0}),
    tessaly::test::caseName);

TEST_F(EaselPrint, TemplateBleedGuidesAreLockedOutsideTheArtboard) {
    const EaselRun made = run({"--template", "--top", "80mm", "--bottom", "60mm", "--height",
                               "95mm", "--bleed", "3mm", "--output", path("cup.svg")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const easel::Document doc = readBack("cup.svg");
    const easel::Layer* guides = nullptr;
    for (const easel::Layer& l : doc.layers())
        if (l.name == "Bleed Guides")
            guides = &l;
    ASSERT_NE(guides, nullptr);
    // The guide layer is neither editable nor printed.
    EXPECT_FALSE(guides->editable) << "a job on the artboard leaves the guides alone";
    EXPECT_FALSE(guides->printed) << "guides never print";
    // Any viewer shows them: they lie inside the page.
    QSvgRenderer svg(path("cup.svg"));
    ASSERT_TRUE(svg.isValid());
    for (const char* id : {"Trim", "Bleed"}) {
        const QRectF shown = svg.transformForElement(id).mapRect(svg.boundsOnElement(id));
        // Written to 1e-9: the bleed guide's stroke meets the page's edge.
        const QRectF view = svg.viewBoxF().adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
        EXPECT_TRUE(view.contains(shown))
            << id << " lies outside the view box: " << shown.x() << "," << shown.y() << " "
            << shown.width() << "x" << shown.height() << " in " << view.x() << "," << view.y()
            << " " << view.width() << "x" << view.height();
    }
    const easel::Rect board = doc.artboards().at(0).bounds;
    EXPECT_EQ(doc.art(guides->group)->members.size(), 2u) << "the trim and the bleed";
    const easel::Rect outline = doc.bounds(guides->group);
    // The guide group's outline lies 3 mm past the artboard at x0 and at y1.
    EXPECT_NEAR(board.x0 - outline.x0, 3 * kMm, 1e-6);
    EXPECT_NEAR(outline.y1 - board.y1, 3 * kMm, 1e-6);
    // Here the dimensions JSON is the last line of standard output. Its vertical height equals
    // --height.
    const QJsonObject d = QJsonDocument::fromJson(made.lines().back()).object();
    EXPECT_NEAR(d.value("verticalHeight").toObject().value("mm").toDouble(), 95, 1e-9);
}

TEST_F(EaselPrint, HelpNamesThePrintOptions) {
    const EaselRun r = run({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    // The help text lists each print option with its argument name.
    for (const char* option : {"--cut-line", "--bleed LENGTH", "--strict", "--template",
                               "--height LENGTH", "--gap LENGTH"})
        EXPECT_TRUE(r.out.contains(option)) << option;
}

// `message` is a fragment that must appear on standard error.
struct BadPrintRun {
    const char* name;
    QStringList arguments;  // "@" stands for the temporary folder
    const char* message;
};

void PrintTo(const BadPrintRun& run, std::ostream* os) {
    *os << run.name;
}

class EaselPrintRefuses : public EaselPrint, public ::testing::WithParamInterface<BadPrintRun> {};

TEST_P(EaselPrintRefuses, WithExitCode2AndWritesNothing) {
    QStringList arguments = GetParam().arguments;
    // Replaces every "@" with the temporary folder before running.
    arguments.replaceInStrings("@", dir.path());
    const EaselRun r = run(arguments);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(GetParam().message)) << r.err.toStdString();
    // The pattern out.* catches any output, including the out.json and out.txt preflight reports.
    EXPECT_EQ(QDir(dir.path()).entryList({"out.*"}), QStringList()) << "nothing is written";
}

// The shared cup has no --height, so each case adds its own or, in NoHeight, leaves it out.
const QStringList kCup = {"--template", "--top", "80mm", "--bottom", "60mm"};

INSTANTIATE_TEST_SUITE_P(
    Cases, EaselPrintRefuses,
    ::testing::Values(
        BadPrintRun{"NegativeBleed", kJob + QStringList{"--bleed", "-3mm", "--output", "@/out.svg"},
                    "--bleed must be greater than zero, not -3mm"},
        BadPrintRun{"ZeroBleed", kJob + QStringList{"--bleed", "0", "--output", "@/out.svg"},
                    "--bleed must be greater than zero"},
        BadPrintRun{"BleedThatIsNoLength",
                    kJob + QStringList{"--bleed", "lots", "--output", "@/out.svg"},
                    "--bleed takes a length"},
        BadPrintRun{
            "NegativeTemplateBleed",
            kCup + QStringList{"--height", "95mm", "--bleed", "-1mm", "--output", "@/out.svg"},
            "--bleed must be greater than zero"},
        BadPrintRun{"ZeroGap",
                    kCup + QStringList{"--height", "95mm", "--gap", "0mm", "--output", "@/out.svg"},
                    "--gap must be greater than zero"},
        BadPrintRun{
            "NegativeGap",
            kCup + QStringList{"--height", "95mm", "--gap", "-2mm", "--output", "@/out.svg"},
            "--gap must be greater than zero"},
        BadPrintRun{
            "GapLongerThanTheCup",
            kCup + QStringList{"--height", "95mm", "--gap", "300mm", "--output", "@/out.svg"},
            "the gap must be shorter than the fitted circumference, 251.33 mm"},
        BadPrintRun{"ZeroHeight", kCup + QStringList{"--height", "0", "--output", "@/out.svg"},
                    "--height must be greater than zero"},
        BadPrintRun{"NegativeHeight",
                    kCup + QStringList{"--height", "-95mm", "--output", "@/out.svg"},
                    "--height must be greater than zero"},
        BadPrintRun{"NoHeight", kCup + QStringList{"--output", "@/out.svg"},
                    "--template needs the cup's --top, --bottom and --height"},
        BadPrintRun{"ZeroDiameter",
                    {"--template", "--top", "0mm", "--bottom", "60mm", "--height", "95mm",
                     "--output", "@/out.svg"},
                    "--top must be greater than 0"},
        BadPrintRun{"HeightOfAJob", kJob + QStringList{"--height", "95mm", "--output", "@/out.svg"},
                    "--height belongs to --template"},
        BadPrintRun{"PreflightWithoutAFile",
                    kJob + QStringList{"--output", "@/out.svg", "--preflight"},
                    "--preflight needs the name of a JSON file"},
        BadPrintRun{"PreflightReportThatIsNotJson",
                    kJob + QStringList{"--preflight", "@/out.txt", "--output", "@/out.svg"},
                    "--preflight writes JSON: its file must end in .json"},
        BadPrintRun{"PreflightOfATemplate",
                    kCup + QStringList{"--height", "95mm", "--preflight", "@/out.json", "--output",
                                       "@/out.svg"},
                    "--preflight checks a job's label: it belongs to --batch"},
        BadPrintRun{"TemplateOfAnInput",
                    kCup + QStringList{"--height", "95mm", "@/label.svg", "--output", "@/out.svg"},
                    "--template makes a new document"}),
    tessaly::test::caseName);

}  // namespace
}  // namespace tessaly::e2e
