// A sleeve's seam through the real `easel` program: the overlap that repeats the art from the
// label's other end, the ink-free glue flap, the template's guides of both, and bad lengths.
// The geometry is checked against the cone worked out from first principles
// (tests/support/reference_cone.h), the art on pictures rendered from the written file.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "case_name.h"
#include "document.h"
#include "easel_program.h"
#include "mockup.h"
#include "reference_cone.h"
#include "renderer.h"
#include "svg.h"

namespace tessaly::e2e {
namespace {

using tessaly::test::Fit;
using tessaly::test::ReferenceSector;

constexpr double kMm = 72 / 25.4;
constexpr double kPi = 3.141592653589793;
// What the print shop checks: a twentieth of a point.
constexpr double kTolerance = 0.05;
constexpr double kOverlapMm = 10;
constexpr double kFlapMm = 8;

// A label for a cup 40 mm across the top, as wide as its rim and 50 mm high. Its left end
// holds stripes of four colours, in one order in the lower half and another in the upper, and
// its right end is black, so that the overlap shows which end it repeats.
constexpr char kDrawing[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
    width="125.66371mm" height="50mm" viewBox="0 0 125.66371 50">
  <sodipodi:namedview inkscape:document-units="mm"/>
  <g inkscape:groupmode="layer" inkscape:label="Art">
    <rect x="0" y="0" width="125.66371" height="50" fill="#808080"/>
    <rect x="0" y="25" width="3" height="25" fill="#ff0000"/>
    <rect x="3" y="25" width="3" height="25" fill="#00ff00"/>
    <rect x="6" y="25" width="3" height="25" fill="#0000ff"/>
    <rect x="9" y="25" width="3" height="25" fill="#ffff00"/>
    <rect x="0" y="0" width="3" height="25" fill="#00ffff"/>
    <rect x="3" y="0" width="3" height="25" fill="#ff00ff"/>
    <rect x="6" y="0" width="3" height="25" fill="#ffffff"/>
    <rect x="9" y="0" width="3" height="25" fill="#800000"/>
    <rect x="105" y="0" width="20.66371" height="50" fill="#000000"/>
  </g>
</svg>
)svg";

// The flat label's place on the bent page, as the reference cone lays it out: the angle in
// proportion to x across the label, the radius in proportion to y.
QPointF bent(const ReferenceSector& s, const easel::Rect& R, double x, double y) {
    const double a = (x - (R.x0 + R.x1) / 2) * s.angle / R.width();
    const double k = (y - R.y0) / R.height();
    const double r =
        s.downward ? s.outer - k * (s.outer - s.inner) : s.inner + k * (s.outer - s.inner);
    return {s.apexX + r * std::sin(a), s.apexY + r * std::cos(a) * (s.downward ? -1 : 1)};
}

// Every point of a path's outline, sampled finely along each cubic.
template <typename F>
void forEachOutlinePoint(const easel::Art& path, F f) {
    const auto& a = path.anchors;
    const size_t n = a.size();
    for (size_t k = 0; k < (path.closed ? n : n - 1); ++k) {
        const easel::Cubic c{a[k].p, a[k].out, a[(k + 1) % n].in, a[(k + 1) % n].p};
        for (int s = 0; s <= 20; ++s)
            f(c.at(s / 20.0));
    }
}

double nearestAnchor(const easel::Art& path, const QPointF& p) {
    double nearest = 1e300;
    for (const easel::Anchor& a : path.anchors)
        nearest = std::min(nearest, std::hypot(a.p.x() - p.x(), a.p.y() - p.y()));
    return nearest;
}

const easel::Layer* layerNamed(const easel::Document& doc, const QString& name) {
    for (const easel::Layer& l : doc.layers())
        if (l.name == name)
            return &l;
    return nullptr;
}

// The one path a layer holds.
const easel::Art* onlyPath(const easel::Document& doc, const easel::Layer& layer) {
    const easel::Art* group = doc.art(layer.group);
    return group && group->members.size() == 1 ? doc.art(group->members.front()) : nullptr;
}

// A picture of the document at 4 pixels a point on a transparent ground, and where a point
// of the document lands on it.
struct Picture {
    QImage image;
    easel::Rect area;
    static constexpr double kScale = 4;

    QRgb at(const QPointF& p) const {
        const int x = static_cast<int>(std::floor((p.x() - area.x0) * kScale));
        const int y = static_cast<int>(std::floor((area.y1 - p.y()) * kScale));
        return image.valid(x, y) ? image.pixel(x, y) : qRgba(0, 0, 0, 0);
    }
};

Picture render(const easel::Document& doc, const easel::Rect& area) {
    return {easel::renderImage(doc, area, 72 * Picture::kScale, Qt::transparent)
                .convertToFormat(QImage::Format_ARGB32),
            area};
}

bool sameColour(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
           std::abs(qBlue(a) - qBlue(b)) <= 8 && std::abs(qAlpha(a) - qAlpha(b)) <= 8;
}

std::string describe(QRgb c) {
    return QString("#%1 (alpha %2)")
        .arg(c & 0xffffff, 6, 16, QChar('0'))
        .arg(qAlpha(c))
        .toStdString();
}

class EaselSeam : public EaselProgram {
protected:
    void SetUp() override {
        EaselProgram::SetUp();
        writeFile("label.svg", kDrawing);
    }

    EaselRun job(const QStringList& more) {
        return run(QStringList{"--batch", path("label.svg"), "--artboard"} + more);
    }

};

struct GeometryCase {
    const char* name;
    double top, bottom;  // mm
    const char* align;
    Fit fit;
};

void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.name;
}

const auto kGeometryCases =
    ::testing::Values(GeometryCase{"cup_fitted_to_top", 40, 30, "top", Fit::Top},
                      GeometryCase{"cup_fitted_to_middle", 40, 30, "middle", Fit::Middle},
                      GeometryCase{"bowl_widening_downward", 30, 45, "bottom", Fit::Bottom},
                      GeometryCase{"cylinder", 40, 40, "top", Fit::Top});

class EaselOverlapGeometry : public EaselSeam, public ::testing::WithParamInterface<GeometryCase> {
protected:
    // The cut line of a job with `more`, and the label's rectangle.
    easel::Art cutLine(const QStringList& more, const QString& output, easel::Rect* R) {
        const GeometryCase& c = GetParam();
        const EaselRun r = job(QStringList{"--top", QString("%1mm").arg(c.top), "--bottom",
                                           QString("%1mm").arg(c.bottom), "--align", c.align,
                                           "--cut-line", "--output", path(output)} +
                               more);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const easel::Document doc = readBack(output);
        *R = doc.artboards().at(0).bounds;
        const easel::Layer* cut = layerNamed(doc, "CutContour");
        const easel::Art* path = cut ? onlyPath(doc, *cut) : nullptr;
        EXPECT_NE(path, nullptr);
        return path ? *path : easel::Art{};
    }
};

// The straight edges move apart by the overlap along the fitted edge: the cut line is the
// sector of the label made that much longer, and the angle between its edges grows by the
// overlap over the fitted edge's radius.
TEST_P(EaselOverlapGeometry, StraightEdgesMoveApartByTheOverlapAlongTheFittedEdge) {
    const GeometryCase& c = GetParam();
    easel::Rect R;
    const easel::Art plain = cutLine({}, "plain.svg", &R);
    const easel::Art grown = cutLine({"--overlap", "10mm"}, "grown.svg", &R);
    const double overlap = kOverlapMm * kMm;
    if (c.top == c.bottom) {
        // A cylinder's label stays a rectangle, only longer.
        auto width = [](const easel::Art& path) {
            double x0 = 1e300, x1 = -1e300;
            forEachOutlinePoint(path, [&](const QPointF& p) {
                x0 = std::min(x0, p.x());
                x1 = std::max(x1, p.x());
            });
            return x1 - x0;
        };
        EXPECT_NEAR(width(grown) - width(plain), overlap, kTolerance);
        return;
    }
    const ReferenceSector before =
        test::referenceSector(c.top * kMm, c.bottom * kMm, c.fit, R.x0, R.y0, R.x1, R.y1);
    const ReferenceSector after =
        test::referenceSector(c.top * kMm, c.bottom * kMm, c.fit, R.x0, R.y0, R.x1 + overlap, R.y1);
    double worst = 0;
    forEachOutlinePoint(grown, [&](const QPointF& p) {
        worst = std::max(worst, after.distanceToOutline(p.x(), p.y()));
    });
    EXPECT_LT(worst, kTolerance) << "the cut line's distance from the longer label's sector";

    // The edges' angle, measured on each cut line from its own apex.
    auto span = [](const easel::Art& path, const ReferenceSector& s) {
        double lo = 1e300, hi = -1e300;
        forEachOutlinePoint(path, [&](const QPointF& p) {
            double radius, phi;
            s.local(p.x(), p.y(), &radius, &phi);
            lo = std::min(lo, phi);
            hi = std::max(hi, phi);
        });
        return hi - lo;
    };
    const double fittedRadius = R.width() / before.angle;
    EXPECT_NEAR((span(grown, after) - span(plain, before)) * fittedRadius, overlap, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, EaselOverlapGeometry, kGeometryCases, tessaly::test::caseName);

// Every point of the overlap shows what the label shows as far from its left end: compared
// on a picture of the written file, a few points in each stripe of both halves.
TEST_F(EaselSeam, TheOverlapRepeatsTheArtFromTheOtherEnd) {
    const EaselRun r = job(
        {"--top", "40mm", "--bottom", "30mm", "--overlap", "10mm", "--output", path("out.svg")});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const easel::Document doc = readBack("out.svg");
    const easel::Rect R = doc.artboards().at(0).bounds;
    const double overlap = kOverlapMm * kMm;
    const easel::Rect grownR{R.x0, R.y0, R.x1 + overlap, R.y1};
    const ReferenceSector s =
        test::referenceSector(40 * kMm, 30 * kMm, Fit::Top, R.x0, R.y0, grownR.x1, R.y1);
    const Picture picture =
        render(doc, {s.apexX - s.outer, s.apexY, s.apexX + s.outer, s.apexY + s.outer});
    ASSERT_FALSE(picture.image.isNull());

    int compared = 0, unlikeRightEnd = 0;
    for (double t : {0.7, 1.5, 2.3, 3.7, 4.5, 5.3, 6.7, 7.5, 8.3, 9.5}) {
        for (double v : {5.0, 12.5, 20.0, 30.0, 37.5, 45.0}) {
            const double x = t * kMm, y = R.y0 + v * kMm;
            const QRgb inOverlap = picture.at(bent(s, grownR, R.x1 + x, y));
            const QRgb atLeftEnd = picture.at(bent(s, grownR, R.x0 + x, y));
            EXPECT_TRUE(sameColour(inOverlap, atLeftEnd))
                << t << " mm into the overlap, " << v << " mm up: " << describe(inOverlap)
                << " there, " << describe(atLeftEnd) << " at the left end";
            EXPECT_EQ(qAlpha(inOverlap), 255) << t << " mm into the overlap, " << v << " mm up";
            const QRgb beforeSeam = picture.at(bent(s, grownR, R.x1 - overlap + x, y));
            unlikeRightEnd += !sameColour(inOverlap, beforeSeam);
            ++compared;
        }
    }
    EXPECT_EQ(unlikeRightEnd, compared) << "the overlap must not continue the right end's art";
}

// The mock-up wraps the longer label: at the fitted edge its ends overlap by the overlap.
TEST_F(EaselSeam, TheMockupWrapsTheOverlap) {
    const EaselRun r =
        job({"--top", "40mm", "--bottom", "30mm", "--overlap", "10mm", "--output", path("out.svg"),
             "--mockup", path("back.png"), "--mockup-view", "back"});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(path("back.png")));
    const easel::Document doc = readBack("out.svg");
    const std::optional<easel::Cup> cup =
        easel::labelCup(doc, easel::findLabelEnvelope(doc, false));
    ASSERT_TRUE(cup.has_value());
    const double top = cup->verticalHeight();
    EXPECT_NEAR((cup->wrapAngle(top) - 2 * kPi) * cup->topRadius(), kOverlapMm * kMm, kTolerance);
}

class EaselGlueFlap : public EaselSeam, public ::testing::WithParamInterface<GeometryCase> {};

// The flap: its outline on the non-printing layer "Glue", the cut line round it, and no ink
// on it even with a bleed, while the label beside it is printed to its edge.
TEST_P(EaselGlueFlap, IsInkFreeAndTheCutLineGoesRoundIt) {
    const GeometryCase& c = GetParam();
    const EaselRun r =
        job({"--top", QString("%1mm").arg(c.top), "--bottom", QString("%1mm").arg(c.bottom),
             "--align", c.align, "--overlap", "10mm", "--glue-flap", "8mm", "--bleed", "3mm",
             "--cut-line", "--output", path("out.svg")});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const easel::Document doc = readBack("out.svg");
    const easel::Rect R = doc.artboards().at(0).bounds;
    const double end = R.x1 + kOverlapMm * kMm, flap = kFlapMm * kMm;
    // The right straight edge's ends (on the top and bottom edges' arcs) and the way out of it.
    QPointF top(end, R.y1), bottom(end, R.y0), out(1, 0);
    if (c.top != c.bottom) {
        const ReferenceSector s =
            test::referenceSector(c.top * kMm, c.bottom * kMm, c.fit, R.x0, R.y0, end, R.y1);
        top = bent(s, {R.x0, R.y0, end, R.y1}, end, R.y1);
        bottom = bent(s, {R.x0, R.y0, end, R.y1}, end, R.y0);
        const double h = s.angle / 2;
        out = QPointF(std::cos(h), -std::sin(h) * (s.downward ? -1 : 1));
    }

    const easel::Layer* glue = layerNamed(doc, "Glue");
    ASSERT_NE(glue, nullptr);
    EXPECT_FALSE(glue->printed);
    const easel::Art* outline = onlyPath(doc, *glue);
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->closed);
    const easel::Layer* cutLayer = layerNamed(doc, "CutContour");
    ASSERT_NE(cutLayer, nullptr);
    const easel::Art* cut = onlyPath(doc, *cutLayer);
    ASSERT_NE(cut, nullptr);
    for (const QPointF& corner : {top, bottom, top + out * flap, bottom + out * flap})
        EXPECT_LT(nearestAnchor(*outline, corner), kTolerance) << "a corner of the flap";
    for (const QPointF& corner : {top + out * flap, bottom + out * flap})
        EXPECT_LT(nearestAnchor(*cut, corner), kTolerance) << "the cut line round the flap";

    const easel::Rect cutBounds = doc.bounds(cut->id);
    const Picture picture =
        render(doc, {cutBounds.x0 - 20, cutBounds.y0 - 20, cutBounds.x1 + 20, cutBounds.y1 + 20});
    ASSERT_FALSE(picture.image.isNull());
    const double length = std::hypot(top.x() - bottom.x(), top.y() - bottom.y());
    const QPointF along = (top - bottom) / length;
    for (double v = 1 * kMm; v < length - 1 * kMm; v += 2 * kMm) {
        for (double u = 0.5 * kMm; u < flap - 0.5 * kMm; u += 1 * kMm) {
            const QPointF p = bottom + along * v + out * u;
            EXPECT_EQ(qAlpha(picture.at(p)), 0)
                << "ink on the flap " << u / kMm << " mm out, " << v / kMm << " mm along";
        }
        EXPECT_EQ(qAlpha(picture.at(bottom + along * v - out * (0.5 * kMm))), 255)
            << "the label beside the flap, " << v / kMm << " mm along";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EaselGlueFlap, kGeometryCases, tessaly::test::caseName);

// The dimensions say the seam in words and as JSON, and the asked-for overlap is no warning.
TEST_F(EaselSeam, DimensionsSayTheSeamAndStrictTakesIt) {
    const EaselRun r = job({"--top", "40mm", "--bottom", "30mm", "--overlap", "10mm", "--glue-flap",
                            "8mm", "--strict", "--output", path("out.svg")});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("seam overlap 10.00 mm")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("glue flap 8.00 mm")) << r.err.toStdString();
    const QList<QByteArray> lines = r.lines();
    ASSERT_GE(lines.size(), 2);
    const QJsonObject dimensions = QJsonDocument::fromJson(lines[lines.size() - 2]).object();
    EXPECT_NEAR(dimensions["seamOverlap"].toObject()["mm"].toDouble(), kOverlapMm, 1e-9);
    EXPECT_NEAR(dimensions["glueFlap"].toObject()["mm"].toDouble(), kFlapMm, 1e-9);
}

// The template shows the overlap (and the strip it repeats) and the flap as guides beside the
// artboard, and its dimensions are those of the label a job with the same seam makes.
TEST_F(EaselSeam, TheTemplateShowsTheSeamAsGuides) {
    const EaselRun r = run({"--template", "--top", "40mm", "--bottom", "30mm", "--height", "50mm",
                            "--overlap", "10mm", "--glue-flap", "8mm", "--output", path("t.svg")});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const easel::Document doc = readBack("t.svg");
    const easel::Rect a = doc.artboards().at(0).bounds.normalised();
    struct Guide {
        const char* layer;
        const char* name;
        double x0, x1;
    };
    const double o = kOverlapMm * kMm, f = kFlapMm * kMm;
    for (const Guide& g : {Guide{"Overlap", "Overlap", a.x1, a.x1 + o},
                           Guide{"Overlap", "Repeated In The Overlap", a.x0, a.x0 + o},
                           Guide{"Glue", "Glue Flap", a.x1 + o, a.x1 + o + f}}) {
        const easel::Layer* layer = layerNamed(doc, g.layer);
        ASSERT_NE(layer, nullptr) << g.layer;
        EXPECT_FALSE(layer->printed) << g.layer;
        const easel::Art* found = nullptr;
        for (easel::ArtId m : doc.art(layer->group)->members)
            if (doc.art(m)->name == g.name)
                found = doc.art(m);
        ASSERT_NE(found, nullptr) << g.name;
        const easel::Rect b = doc.bounds(found->id);
        EXPECT_NEAR(b.x0, g.x0, kTolerance) << g.name;
        EXPECT_NEAR(b.x1, g.x1, kTolerance) << g.name;
        EXPECT_NEAR(b.y0, a.y0, kTolerance) << g.name;
        EXPECT_NEAR(b.y1, a.y1, kTolerance) << g.name;
    }
    const QJsonObject dimensions = r.answer();
    EXPECT_NEAR(dimensions["seamOverlap"].toObject()["mm"].toDouble(), kOverlapMm, 1e-9);
    EXPECT_NEAR(dimensions["overlap"].toObject()["mm"].toDouble(), kOverlapMm, 1e-6);
}

struct BadCase {
    const char* name;
    std::vector<const char*> arguments;  // @ is the test's folder
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class EaselSeamRefuses : public EaselSeam, public ::testing::WithParamInterface<BadCase> {};

// Refused with a clear message and exit code 2, and nothing written.
TEST_P(EaselSeamRefuses, WithAMessageAndWritesNothing) {
    const BadCase& c = GetParam();
    QStringList arguments;
    for (const char* a : c.arguments)
        arguments << QString(a).replace("@", dir.path());
    const EaselRun r = run(QStringList{"--output", path("out.svg")} + arguments);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("out.svg")));
}

#define JOB "--batch", "@/label.svg", "--artboard", "--top", "40mm", "--bottom", "30mm"
#define TEMPLATE "--template", "--top", "40mm", "--bottom", "30mm", "--height", "50mm"
INSTANTIATE_TEST_SUITE_P(
    Cases, EaselSeamRefuses,
    ::testing::Values(
        BadCase{"negative_overlap",
                {JOB, "--overlap", "-5mm"},
                "--overlap must be greater than zero, not -5mm"},
        BadCase{"zero_flap", {JOB, "--glue-flap", "0"}, "--glue-flap must be greater than zero"},
        BadCase{"not_a_length", {JOB, "--overlap", "ten"}, "--overlap takes a length"},
        BadCase{"missing_length", {JOB, "--glue-flap"}, "--glue-flap needs a length"},
        BadCase{"absurd_overlap", {JOB, "--overlap", "2m"}, "--overlap takes a length"},
        BadCase{"absurd_flap", {JOB, "--glue-flap", "15cm"}, "--glue-flap must be at most 100 mm"},
        BadCase{"absurd_in_the_documents_unit",
                {JOB, "--overlap", "150"},
                "--overlap must be at most 100.00 mm"},
        BadCase{"given_twice",
                {JOB, "--overlap", "5mm", "--overlap", "6mm"},
                "--overlap is given twice"},
        BadCase{"with_release",
                {"--batch", "@/label.svg", "--select", "x", "--release", "--overlap", "5mm"},
                "takes no --overlap"},
        BadCase{"template_absurd_flap",
                {TEMPLATE, "--glue-flap", "-2mm"},
                "--glue-flap must be greater than zero"},
        BadCase{"template_overlap_longer_than_the_rim",
                {TEMPLATE, "--overlap", "90mm", "--gap", "40mm"},
                "so it must be shorter than the label"}),
    tessaly::test::caseName);
#undef JOB
#undef TEMPLATE

}  // namespace
}  // namespace tessaly::e2e
