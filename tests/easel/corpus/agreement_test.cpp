// The comparison must judge as a person would: anti-aliasing and sub-pixel placement do not
// count, a missing shape, a wrong colour or a flat gradient does.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

#include "agreement.h"
#include "case_name.h"

namespace {

using easel::corpus::agrees;
using easel::corpus::compareImages;
using easel::corpus::Tolerance;

// Every picture here is drawn at this size, so reference and candidate match in size unless a row
// builds its own image. The side-by-side check measures panels against it too.
const QSize kSize(200, 200);

// Each picture starts fully transparent, so untouched pixels compare as empty. The pen is cleared
// before `paint` runs, so shapes are filled only unless the callback sets a pen. With `antialias`
// false, edges come out hard, which one row uses to show that smoothing alone is no disagreement.
QImage draw(const std::function<void(QPainter&)>& paint, bool antialias = true) {
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    painter.setPen(Qt::NoPen);
    paint(painter);
    return image;
}

// The reference every row is compared with: a disc, a thin stroked line and a square.
void scene(QPainter& p, double dx = 0, const QColor& disc = QColor(200, 50, 50)) {
    p.setBrush(disc);
    // The fractional sizes put the right edge at 140.5 and the bottom at 120.25, off pixel
    // boundaries, so anti-aliasing leaves partly covered pixels along them.
    p.drawEllipse(QRectF(30 + dx, 30, 110.5, 90.25));
    p.setBrush(QColor(50, 100, 200));
    p.drawRect(QRectF(120 + dx, 120, 50, 50));
    // The pen is set last, so only the line is stroked and the disc and square keep draw()'s
    // no-pen fill. `dx` moves all three shapes sideways only.
    p.setPen(QPen(QColor(0, 0, 0), 1.5));
    p.drawLine(QPointF(20 + dx, 180), QPointF(180 + dx, 20));
}

// The candidate is a callable, so each picture is drawn only when its test runs. `agree` is the
// verdict a person would give.
struct Row {
    const char* name;
    std::function<QImage()> candidate;
    bool agree;
};

// GoogleTest prints a failing parameter through this, so a failure names the row instead of
// dumping the struct's bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class Judgement : public ::testing::TestWithParam<Row> {};

// The failure message gives the differing and painted pixel counts, so a wrong verdict shows how
// near the threshold the comparison came.
TEST_P(Judgement, MatchesWhatAPersonSees) {
    const QImage reference = draw([](QPainter& p) { scene(p); });
    const QImage candidate = GetParam().candidate();
    const auto comparison = compareImages(reference, candidate, Tolerance());
    EXPECT_EQ(agrees(comparison, Tolerance()), GetParam().agree)
        << comparison.differing << " of " << comparison.painted << " painted pixels differ";
}

// The first six rows must agree: no anti-aliasing, a shift of half or one pixel, a disc colour at
// most 10 off per channel, and a one-pixel seam. The rest must not: a four-pixel shift, another
// hue, half transparency, a missing patch or line, a lost gradient, another size and a null image.
INSTANTIATE_TEST_SUITE_P(
    Agreement, Judgement,
    ::testing::Values(
        Row{"Identical", [] { return draw([](QPainter& p) { scene(p); }); }, true},
        Row{"WithoutAntialiasing", [] { return draw([](QPainter& p) { scene(p); }, false); }, true},
        Row{"ShiftedByHalfAPixel", [] { return draw([](QPainter& p) { scene(p, 0.5); }); }, true},
        Row{"ShiftedByAPixel", [] { return draw([](QPainter& p) { scene(p, 1); }); }, true},
        Row{"SlightlyOtherColour",
            [] { return draw([](QPainter& p) { scene(p, 0, QColor(210, 60, 45)); }); }, true},
        Row{"SeamAlongAnEdge",
            [] {
                // A width-0 pen draws a cosmetic one-pixel outline, and without anti-aliasing it
                // lies as hard pixels along the square's border.
                return draw([](QPainter& p) {
                    // Around the whole square: more than 1% of the painted pixels.
                    scene(p);
                    p.setRenderHint(QPainter::Antialiasing, false);
                    p.setPen(QPen(QColor(120, 100, 200), 0));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(QRect(120, 120, 49, 49));
                });
            },
            true},
        Row{"ShiftedByFourPixels", [] { return draw([](QPainter& p) { scene(p, 4); }); }, false},
        Row{"OtherColour",
            [] { return draw([](QPainter& p) { scene(p, 0, QColor(200, 120, 50)); }); }, false},
        Row{"HalfTransparent",
            [] { return draw([](QPainter& p) { scene(p, 0, QColor(200, 50, 50, 128)); }); }, false},
        Row{"SmallSquareMissing",
            [] {
                return draw([](QPainter& p) {
                    scene(p);
                    // The Clear mode makes fillRect erase to transparent whatever the brush,
                    // punching a 14 × 14 hole (196 pixels) inside the square, which spans 120 to
                    // 170.
                    p.setCompositionMode(QPainter::CompositionMode_Clear);
                    p.fillRect(QRect(140, 140, 14, 14), Qt::transparent);
                });
            },
            false},
        Row{"ThinLineMissing",
            [] {
                // This is scene() without its stroked line, so only the 1.5-pixel diagonal's
                // pixels can differ.
                return draw([](QPainter& p) {
                    p.setBrush(QColor(200, 50, 50));
                    p.drawEllipse(QRectF(30, 30, 110.5, 90.25));
                    p.setBrush(QColor(50, 100, 200));
                    p.drawRect(QRectF(120, 120, 50, 50));
                });
            },
            false},
        Row{"GradientBecomesFlat",
            [] {
                // The gradient spans x 30 to 140, the disc's width, and starts at the disc's own
                // colour, so the disc grows more different toward its right. The pen is cleared
                // because scene() left its black pen set, which would outline the disc.
                return draw([](QPainter& p) {
                    QLinearGradient g(30, 0, 140, 0);
                    g.setColorAt(0, QColor(200, 50, 50));
                    g.setColorAt(1, QColor(250, 220, 60));
                    scene(p);
                    p.setPen(Qt::NoPen);
                    p.setBrush(g);
                    p.drawEllipse(QRectF(30, 30, 110.5, 90.25));
                });
            },
            false},
        Row{"OtherSize", [] { return QImage(100, 100, QImage::Format_ARGB32_Premultiplied); },
            false},
        Row{"Nothing", [] { return QImage(); }, false}),
    tessaly::test::caseName);

// A 10 × 10 green patch at (10, 150) touches no shape, so exactly 100 pixels differ. The mask
// paints them opaque red and leaves pixels painted alike in both, such as (100, 100), transparent.
// The side-by-side keeps the height and is wider than the three panels together.
TEST(Agreement, MarksOnlyTheDisagreeingPixels) {
    const QImage reference = draw([](QPainter& p) { scene(p); });
    const QImage candidate = draw([](QPainter& p) {
        scene(p);
        p.fillRect(QRect(10, 150, 10, 10), QColor(0, 160, 0));
    });
    const auto comparison = compareImages(reference, candidate, Tolerance());
    EXPECT_EQ(comparison.differing, 100);
    EXPECT_EQ(comparison.mask.pixel(15, 155), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(comparison.mask.pixel(100, 100)), 0);
    const QImage panels = easel::corpus::sideBySide(reference, candidate, comparison);
    EXPECT_EQ(panels.height(), kSize.height());
    EXPECT_GT(panels.width(), 3 * kSize.width());
}

// The whole way through: a small SVG file drawn by Easel agrees with the same art drawn
// directly, and with librsvg's drawing when rsvg-convert is there.
class Drawing : public ::testing::Test {
protected:
    // The SVG is 200 × 200 pixels over a 100-unit viewBox, so each unit becomes two pixels at
    // kSize. The QFile closes at the end of SetUp, so the file is complete before any test reads
    // it.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        svg_ = dir_.filePath("case.svg");
        QFile f(svg_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 100 100">
  <rect x="10" y="10" width="50" height="40" fill="#36c"/>
  <circle cx="60" cy="60" r="30" fill="#c33" stroke="#000" stroke-width="2"/>
</svg>
)");
    }

    // Draws the same art by hand: scale(2, 2) maps the viewBox onto the pixels, #36c and #c33
    // become 0x3366cc and 0xcc3333, and the circle gets the 2-unit black stroke.
    QImage expected() const {
        return draw([](QPainter& p) {
            p.scale(2, 2);
            p.setBrush(QColor(0x33, 0x66, 0xcc));
            p.drawRect(QRectF(10, 10, 50, 40));
            p.setBrush(QColor(0xcc, 0x33, 0x33));
            p.setPen(QPen(Qt::black, 2));
            p.drawEllipse(QPointF(60, 60), 30, 30);
        });
    }

    // Removes its folder and the SVG when the fixture is destroyed.
    QTemporaryDir dir_;
    QString svg_;
};

TEST_F(Drawing, EaselDrawsThePageAtTheAskedSize) {
    QString error;
    const QImage easel = easel::corpus::drawWithEasel(svg_, kSize, &error);
    ASSERT_FALSE(easel.isNull()) << error.toStdString();
    const auto comparison = compareImages(expected(), easel, Tolerance());
    EXPECT_TRUE(agrees(comparison, Tolerance())) << comparison.differing << " pixels differ";
}

TEST_F(Drawing, RsvgAgreesWithEasel) {
    if (QStandardPaths::findExecutable("rsvg-convert").isEmpty())
        GTEST_SKIP() << "rsvg-convert is missing (scripts/setup installs librsvg2-bin)";
    QString error;
    // With an empty size, the test expects rsvg-convert to keep the file's own 200 × 200. Easel is
    // then drawn at rsvg's size, so the pictures compare pixel for pixel.
    const QImage rsvg = easel::corpus::drawWithRsvg(svg_, QSize(), &error);
    ASSERT_FALSE(rsvg.isNull()) << error.toStdString();
    EXPECT_EQ(rsvg.size(), kSize);
    const QImage easel = easel::corpus::drawWithEasel(svg_, rsvg.size(), &error);
    const auto comparison = compareImages(rsvg, easel, Tolerance());
    EXPECT_TRUE(agrees(comparison, Tolerance())) << comparison.differing << " pixels differ";
}

TEST_F(Drawing, ARefusalGivesNoPictureAndTheReason) {
    // Replaces the valid file with one cut off inside a tag. A refusal must give a null picture
    // and an error that names the file.
    QFile f(svg_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
    f.close();
    QString error;
    EXPECT_TRUE(easel::corpus::drawWithEasel(svg_, kSize, &error).isNull());
    EXPECT_TRUE(error.contains("case.svg")) << error.toStdString();
}

}  // namespace
