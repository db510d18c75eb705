// The label on its container, as the real `easel --batch --mockup` draws it after a real job
// with the real plug-in and Tessaly: the container's outline, the wrapped label's lines, the
// turntable strip, and the refusals.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <cmath>
#include <optional>

#include "batch.h"
#include "case_name.h"
#include "easel_program.h"

namespace tessaly::e2e {
namespace {

// A green label 320 x 120 pt with a 2 pt red line down its centre and a 3 pt blue band along
// its top edge. Round a top of 100 pt (314.16 pt) it wraps the whole container, and a little
// more.
constexpr char kLabel[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    width="340pt" height="140pt" viewBox="0 0 340 140">
  <rect id="paper" x="10" y="10" width="320" height="120" fill="#20a040"/>
  <rect id="centre" x="169" y="10" width="2" height="120" fill="#d02020"/>
  <rect id="band" x="10" y="10" width="320" height="3" fill="#2020d0"/>
</svg>
)svg";

constexpr double kTop = 100, kBottom = 70, kHeight = 120;
constexpr double kPi = 3.141592653589793;

// The container: radii at the label's edges, its height along the axis.
constexpr double a = kTop / 2, b = kBottom / 2;
const double h = std::sqrt(kHeight * kHeight - (a - b) * (a - b));

class EaselMockup : public EaselProgram {
protected:
    void SetUp() override {
        EaselProgram::SetUp();
        writeFile("label.svg", kLabel);
    }

    // Runs easel on the label with the mock-up options given; at most 60 s. Returns the exit
    // code, -1 when it did not end.
    int runMockup(const QStringList& mockup, QString* err = nullptr) {
        const EaselRun r =
            run(QStringList{"--batch", path("label.svg"), "--select", "paper", "--select", "centre",
                            "--select", "band", "--top", "100pt", "--bottom", "70pt", "--align",
                            "top", "--output", path("label.png")} +
                mockup);
        if (err)
            *err = r.err;
        return r.exitCode;
    }

    // The picture of an orthographic front view with the given elevation, 400 x 400.
    QImage front(double elevation, const QString& projection = "orthographic") {
        QString err;
        const QString file = path(QString("front-%1-%2.png").arg(elevation).arg(projection));
        EXPECT_EQ(runMockup({"--mockup", file, "--mockup-view", "front", "--mockup-projection",
                             projection, "--mockup-elevation", QString::number(elevation),
                             "--mockup-size", "400x400"},
                            &err),
                  easel::kExitCommitted)
            << err.toStdString();
        return QImage(file).convertToFormat(QImage::Format_ARGB32);
    }
};

bool opaque(QRgb p) {
    return qAlpha(p) > 127;
}
bool red(QRgb p) {
    return qRed(p) > qGreen(p) + 50 && qRed(p) > qBlue(p) + 50;
}
bool blue(QRgb p) {
    return qBlue(p) > qGreen(p) + 50 && qBlue(p) > qRed(p) + 50;
}

// Pixels of a row that the container covers.
int widthOfRow(const QImage& image, int y) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += opaque(image.pixel(x, y));
    return n;
}

// The picture's scale: the container fills 90% of the picture.
double scaleFor(double extentWidth, double extentHeight) {
    return std::min(360 / extentWidth, 360 / extentHeight);
}

// Seen level and without perspective, the container is its own outline: D wide at the
// label's top, d at its bottom, as high as the label stands.
TEST_F(EaselMockup, TheOrthographicFrontOutlineIsTheContainer) {
    const QImage image = front(0);
    ASSERT_FALSE(image.isNull());
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (widthOfRow(image, y) > 0) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0);
    const double s = scaleFor(kTop, h);
    EXPECT_NEAR(bottom - top + 1, h * s, 1.0) << "vertical height " << h << " at " << s << " px/pt";
    EXPECT_NEAR(widthOfRow(image, top), kTop * s, 1.0);
    EXPECT_NEAR(widthOfRow(image, bottom), kBottom * s, 1.0);
    // Half way up, half way between.
    EXPECT_NEAR(widthOfRow(image, (top + bottom) / 2), (kTop + kBottom) / 2 * s, 1.5);
    // Nothing but the container: the background is transparent.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(399, 399)), 0);
}

struct LineCase {
    std::string name;
    double elevation;
    QString projection;
};

class EaselMockupCentreLine : public EaselMockup, public ::testing::WithParamInterface<LineCase> {};

// The line down the label's centre runs up the middle of the front, straight and upright,
// whichever way the viewer looks at it from the front.
TEST_P(EaselMockupCentreLine, StandsUprightAndStraight) {
    const QImage image = front(GetParam().elevation, GetParam().projection);
    ASSERT_FALSE(image.isNull());
    int rows = 0;
    double lowest = 1e9, highest = -1e9;
    for (int y = 0; y < image.height(); ++y) {
        double sum = 0;
        int n = 0;
        for (int x = 0; x < image.width(); ++x) {
            if (red(image.pixel(x, y))) {
                sum += x + 0.5;
                ++n;
            }
        }
        if (n == 0)
            continue;
        ++rows;
        EXPECT_LE(n, 12) << "row " << y << " is no thin line";
        const double centre = sum / n;
        lowest = std::min(lowest, centre);
        highest = std::max(highest, centre);
        EXPECT_NEAR(centre, 200, 0.75) << "row " << y;
    }
    EXPECT_GT(rows, 200) << "the line runs the container's height";
    EXPECT_LE(highest - lowest, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EaselMockupCentreLine,
                         ::testing::Values(LineCase{"level_orthographic", 0, "orthographic"},
                                           LineCase{"from_above_orthographic", 30, "orthographic"},
                                           LineCase{"from_above_perspective", 20, "perspective"}),
                         tessaly::test::caseName);

// Seen from 30 degrees above, the circle of the label's top edge is an ellipse half as high
// as it is wide (sin 30 degrees); its near half is the blue band's upper edge.
TEST_F(EaselMockup, TheTopEdgeIsAnEllipseArcOfTheViewsAspect) {
    const double e = 30 * kPi / 180;
    const QImage image = front(30);
    ASSERT_FALSE(image.isNull());
    // The outline on the picture plane: the top rim's ellipse above, the bottom rim's below.
    const double upper = h / 2 * std::cos(e) + a * std::sin(e);
    const double lower = -h / 2 * std::cos(e) - b * std::sin(e);
    const double s = scaleFor(2 * a, upper - lower);
    const double originY = 200 + s * (upper + lower) / 2;
    const double centreY = originY - s * h / 2 * std::cos(e);  // the top rim's centre
    const double rx = a * s, ry = a * std::sin(e) * s;

    int columns = 0;
    for (int x = static_cast<int>(200 - 0.9 * rx); x <= static_cast<int>(200 + 0.9 * rx); ++x) {
        int first = -1;
        for (int y = 0; y < image.height() && first < 0; ++y) {
            if (blue(image.pixel(x, y)))
                first = y;
        }
        ASSERT_GE(first, 0) << "no top band in column " << x;
        const double u = (x + 0.5 - 200) / rx;
        const double expected = centreY + ry * std::sqrt(1 - u * u);
        EXPECT_NEAR(first, expected, 1.5) << "column " << x;
        ++columns;
    }
    EXPECT_GT(columns, 200);
}

TEST_F(EaselMockup, ATurntableStripsItsViewsSideBySide) {
    QString err;
    ASSERT_EQ(runMockup({"--mockup", path("turn.png"), "--mockup-turntable", "6", "--mockup-size",
                         "120x160"},
                        &err),
              easel::kExitCommitted)
        << err.toStdString();
    const QImage strip(path("turn.png"));
    ASSERT_EQ(strip.size(), QSize(720, 160));
    EXPECT_TRUE(strip.hasAlphaChannel());
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(qAlpha(strip.pixel(k * 120 + 2, 2)), 0) << "view " << k;
        EXPECT_EQ(qAlpha(strip.pixel(k * 120 + 60, 80)), 255) << "view " << k;
    }
    EXPECT_TRUE(QFile::exists(path("label.png")));
}

struct BadValue {
    std::string name;
    QStringList options;
    QString message;
};

class EaselMockupRefuses : public EaselMockup, public ::testing::WithParamInterface<BadValue> {};

TEST_P(EaselMockupRefuses, ABadValueWithExitTwoAndWritesNothing) {
    QString err;
    EXPECT_EQ(runMockup(QStringList{"--mockup", path("cup.png")} + GetParam().options, &err),
              easel::kExitUsage);
    EXPECT_TRUE(err.contains(GetParam().message)) << err.toStdString();
    EXPECT_FALSE(QFile::exists(path("cup.png")));
    EXPECT_FALSE(QFile::exists(path("label.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EaselMockupRefuses,
    ::testing::Values(
        BadValue{"unknown_view", {"--mockup-view", "above"}, "--mockup-view takes front, back"},
        BadValue{"zero_size", {"--mockup-size", "0x0"}, "--mockup-size takes WIDTHxHEIGHT"},
        BadValue{"huge_size", {"--mockup-size", "50000x50000"}, "--mockup-size takes WIDTHxHEIGHT"},
        BadValue{"no_views", {"--mockup-turntable", "0"}, "--mockup-turntable takes"},
        BadValue{"a_thousand_views", {"--mockup-turntable", "1000"}, "--mockup-turntable takes"}),
    tessaly::test::caseName);

}  // namespace
}  // namespace tessaly::e2e
