// Pictures of a label on its container, made from documents the plug-in's own envelope code
// laid out.

#include <gtest/gtest.h>

#include <QColor>

#include "label_document.h"
#include "mockup.h"

namespace tessaly::test {
namespace {

// A green label 320 x 120 pt with a red line down its centre and a blue band along its top,
// and magenta art beside it that is not part of the label.
QByteArray labelSvg(int width) {
    return QString(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="%1pt" height="200pt"
        viewBox="0 0 %1 200">
  <rect id="paper" x="10" y="10" width="%2" height="120" fill="#20a040"/>
  <rect id="centre" x="%3" y="10" width="2" height="120" fill="#d02020"/>
  <rect id="band" x="10" y="10" width="%2" height="4" fill="#2020d0"/>
  <rect id="other" x="10" y="135" width="%2" height="60" fill="#ff00ff"/>
</svg>)svg")
        .arg(width + 20)
        .arg(width)
        .arg(10 + width / 2.0 - 1)
        .toUtf8();
}

// Top 100 pt, bottom 70 pt, fitted at the top: 314.16 pt round the top edge.
constexpr plugin::ConeParams kCone{100, 70, fxpipe::Top};

bool near(QRgb pixel, QColor expected, int tolerance) {
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

bool greenish(QRgb p) {
    return qGreen(p) > qRed(p) + 25 && qGreen(p) > qBlue(p) + 15;
}
bool reddish(QRgb p) {
    return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60;
}
bool magenta(QRgb p) {
    return qRed(p) > 200 && qBlue(p) > 200 && qGreen(p) < 80;
}

class Mockup : public ::testing::Test {
protected:
    std::optional<easel::FlatLabel> flat(int width) {
        made = makeLabelDocument(labelSvg(width), {"paper", "centre", "band"}, kCone);
        if (made.envelope == easel::kNoArt)
            return std::nullopt;
        return easel::makeFlatLabel(*made.document, made.envelope, 2);
    }
    LabelDocument made;
};

TEST_F(Mockup, TheFlatPictureHoldsTheLabelAloneAndTheSelectionFindsIt) {
    const std::optional<easel::FlatLabel> label = flat(320);
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(easel::findLabelEnvelope(*made.document, true), made.envelope);
    int green = 0, other = 0;
    const QImage& picture = label->picture;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            green += greenish(picture.pixel(x, y));
            other += magenta(picture.pixel(x, y));
        }
    }
    EXPECT_GT(green, picture.width() * picture.height() / 4);
    EXPECT_EQ(other, 0) << "art beside the label is left out";

    // Not selected: only a search of the whole document finds it.
    made.document->deselectAll();
    EXPECT_EQ(easel::findLabelEnvelope(*made.document, true), easel::kNoArt);
    EXPECT_EQ(easel::findLabelEnvelope(*made.document, false), made.envelope);
    // Art without a cone on its note is no label to show.
    made.document->art(made.envelope)->note.clear();
    EXPECT_EQ(easel::findLabelEnvelope(*made.document, false), easel::kNoArt);
    EXPECT_FALSE(easel::makeFlatLabel(*made.document, made.envelope, 2).has_value());
}

TEST_F(Mockup, TheFrontFacesTheLabelsCentreOnATransparentBackground) {
    const std::optional<easel::FlatLabel> label = flat(320);
    ASSERT_TRUE(label.has_value());
    const QImage front =
        easel::renderMockup(*label, {0, 0, easel::Projection::Orthographic}, QSize(200, 200));
    ASSERT_EQ(front.size(), QSize(200, 200));
    EXPECT_EQ(qAlpha(front.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(front.pixel(197, 197)), 0);
    EXPECT_EQ(qAlpha(front.pixel(100, 100)), 255);
    EXPECT_TRUE(reddish(front.pixel(100, 100)) || reddish(front.pixel(99, 100)))
        << std::hex << front.pixel(100, 100);
    EXPECT_TRUE(greenish(front.pixel(120, 100)));
    EXPECT_TRUE(greenish(front.pixel(80, 100)));
}

// 330 pt round a top of 314 pt: the ends overlap at the back, the right end on top with the
// seam a dark line; 260 pt leaves a gap of bare container there.
TEST_F(Mockup, TheBackShowsTheSeamAndTheGapOrOverlap) {
    const std::optional<easel::FlatLabel> overlapping = flat(330);
    ASSERT_TRUE(overlapping.has_value());
    const easel::MockupView back{180, 0, easel::Projection::Orthographic};
    const QImage a = easel::renderMockup(*overlapping, back, QSize(400, 400));
    int seam = 0;
    for (int x = 150; x < 250; ++x) {
        const QRgb p = a.pixel(x, 200);
        EXPECT_FALSE(near(p, QColor(189, 196, 207), 40) && !greenish(p)) << "bare body at " << x;
        seam += qGray(p) < 60;
    }
    EXPECT_GT(seam, 0) << "a dark seam line at the back";

    const std::optional<easel::FlatLabel> short_ = flat(260);
    ASSERT_TRUE(short_.has_value());
    const QImage b = easel::renderMockup(*short_, back, QSize(400, 400));
    const QRgb middle = b.pixel(200, 200);
    EXPECT_FALSE(greenish(middle)) << std::hex << middle;
    EXPECT_LT(std::abs(qRed(middle) - qBlue(middle)), 60) << "the plain body shows in the gap";
    EXPECT_TRUE(greenish(b.pixel(200 - 100, 200)));
    EXPECT_TRUE(greenish(b.pixel(200 + 100, 200)));
}

TEST_F(Mockup, ATurntableIsTheViewsSideBySide) {
    const std::optional<easel::FlatLabel> label = flat(320);
    ASSERT_TRUE(label.has_value());
    const easel::MockupView front{0, 15, easel::Projection::Perspective};
    const QImage strip = easel::renderTurntable(*label, front, QSize(64, 80), 4);
    ASSERT_EQ(strip.size(), QSize(256, 80));
    const QImage one = easel::renderMockup(*label, front, QSize(64, 80));
    const QImage back =
        easel::renderMockup(*label, {180, 15, easel::Projection::Perspective}, QSize(64, 80));
    EXPECT_EQ(strip.copy(0, 0, 64, 80), one);
    EXPECT_EQ(strip.copy(128, 0, 64, 80), back);
    EXPECT_TRUE(easel::renderTurntable(*label, front, QSize(0, 80), 4).isNull());
}

}  // namespace
}  // namespace tessaly::test
