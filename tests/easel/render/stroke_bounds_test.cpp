// The reach of a stroke worked out from the path and the pen, against the outline Qt's own
// stroker builds: never smaller, and no looser than the joins and caps allow.

#include <gtest/gtest.h>

#include <QPainterPathStroker>
#include <QPen>

#include <cmath>
#include <string>

#include "stroke_bounds.h"

namespace easel {
namespace {

struct Shape {
    const char* name;
    QPainterPath path;
};

std::vector<Shape> shapes() {
    std::vector<Shape> s;
    QPainterPath line;
    line.moveTo(10, 10);
    line.lineTo(50, 10);
    s.push_back({"Line", line});
    QPainterPath slanted;
    slanted.moveTo(0, 0);
    slanted.lineTo(30, 17);
    s.push_back({"Slanted", slanted});
    QPainterPath corner;  // a right angle
    corner.moveTo(0, 0);
    corner.lineTo(20, 0);
    corner.lineTo(20, 20);
    s.push_back({"Corner", corner});
    QPainterPath zigzag;  // joins far past any miter limit
    zigzag.moveTo(0, 0);
    zigzag.lineTo(40, 3);
    zigzag.lineTo(0, 6);
    zigzag.lineTo(40, 12);
    s.push_back({"Zigzag", zigzag});
    QPainterPath square;
    square.addRect(5, 5, 20, 10);
    s.push_back({"Rectangle", square});
    QPainterPath blob;  // smooth cubics, as bent art is
    blob.moveTo(0, 5);
    blob.cubicTo(0, 2, 3, 0, 6, 0);
    blob.cubicTo(10, 0, 12, 3, 12, 5);
    blob.cubicTo(12, 8, 9, 10, 6, 10);
    blob.cubicTo(2, 10, 0, 8, 0, 5);
    blob.closeSubpath();
    s.push_back({"Blob", blob});
    QPainterPath hook;  // an open curve turning back, then a sharp corner
    hook.moveTo(0, 0);
    hook.cubicTo(30, 0, 30, 20, 5, 12);
    hook.lineTo(25, 30);
    s.push_back({"Hook", hook});
    QPainterPath ellipse;
    ellipse.addEllipse(QPointF(3, 4), 9, 2);
    s.push_back({"Ellipse", ellipse});
    QPainterPath dot;
    dot.moveTo(4, 4);
    dot.lineTo(4, 4);
    s.push_back({"Dot", dot});
    return s;
}

struct Pen {
    const char* name;
    Qt::PenCapStyle cap;
    Qt::PenJoinStyle join;
    double miterLimit;
    bool dashed;
};

constexpr Pen kPens[] = {
    {"FlatMiter", Qt::FlatCap, Qt::MiterJoin, 4, false},
    {"FlatMiter10", Qt::FlatCap, Qt::MiterJoin, 10, false},
    {"RoundRound", Qt::RoundCap, Qt::RoundJoin, 4, false},
    {"SquareBevel", Qt::SquareCap, Qt::BevelJoin, 4, false},
    {"SquareMiterDashed", Qt::SquareCap, Qt::MiterJoin, 4, true},
    {"RoundMiterDashed", Qt::RoundCap, Qt::MiterJoin, 1, true},
};

class StrokeBoundsCase : public ::testing::TestWithParam<Pen> {};

TEST_P(StrokeBoundsCase, HoldTheStrokeQtBuildsAndNoMore) {
    const Pen& p = GetParam();
    const double width = 3;
    QPen pen(Qt::black, width);
    pen.setCapStyle(p.cap);
    pen.setJoinStyle(p.join);
    pen.setMiterLimit(p.miterLimit / 2);  // as the renderer gives it to Qt
    if (p.dashed)
        pen.setDashPattern({2, 1.5});
    const StrokeShape shape{width, p.cap, p.join, p.miterLimit, p.dashed};
    // Past the outline: at most a miter's reach, clipped, or a square cap's corner.
    // A dash pattern may leave the path's last stretch bare: one gap (1.5 widths) more.
    const double slack = std::max(std::hypot(p.miterLimit, 1.0), std::sqrt(2.0)) * width / 2 +
                         (p.dashed ? 1.5 * width : 0);
    for (const Shape& s : shapes()) {
        const QRectF exact = QPainterPathStroker(pen).createStroke(s.path).boundingRect();
        const QRectF ours = strokeBounds(s.path, shape);
        auto print = [](const QRectF& r) {
            return "(" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ")-(" +
                   std::to_string(r.right()) + ", " + std::to_string(r.bottom()) + ")";
        };
        const std::string both =
            std::string(s.name) + ": ours " + print(ours) + ", Qt's " + print(exact);
        if (exact.isEmpty())
            continue;  // nothing painted (a dot of no length with flat caps)
        const double eps = 1e-3 * width;
        EXPECT_LE(ours.left(), exact.left() + eps) << both;
        EXPECT_LE(ours.top(), exact.top() + eps) << both;
        EXPECT_GE(ours.right(), exact.right() - eps) << both;
        EXPECT_GE(ours.bottom(), exact.bottom() - eps) << both;
        EXPECT_GE(ours.left(), exact.left() - slack) << both;
        EXPECT_GE(ours.top(), exact.top() - slack) << both;
        EXPECT_LE(ours.right(), exact.right() + slack) << both;
        EXPECT_LE(ours.bottom(), exact.bottom() + slack) << both;
    }
}

INSTANTIATE_TEST_SUITE_P(Pens, StrokeBoundsCase, ::testing::ValuesIn(kPens),
                         [](const ::testing::TestParamInfo<Pen>& c) {
                             return std::string(c.param.name);
                         });

// Where the extremes lie on straight sides nothing is added at all, and inside curves no more
// than Qt's own curves may stray.
TEST(StrokeBounds, AreExactForSidesAndSmoothCurves) {
    const StrokeShape shape{2, Qt::FlatCap, Qt::MiterJoin, 4, false};
    QPainterPath line;
    line.moveTo(10, 10);
    line.lineTo(50, 10);
    EXPECT_EQ(strokeBounds(line, shape), QRectF(QPointF(10, 9), QPointF(50, 11)));
    QPainterPath ellipse;
    ellipse.addEllipse(QPointF(0, 0), 9, 2);
    const QRectF r = strokeBounds(ellipse, shape);
    EXPECT_NEAR(r.left(), -10, 0.03);
    EXPECT_NEAR(r.right(), 10, 0.03);
    EXPECT_NEAR(r.top(), -3, 0.03);
    EXPECT_NEAR(r.bottom(), 3, 0.03);
}

}  // namespace
}  // namespace easel
