// A cup typed in the document's own ruler unit is the same cup as one typed in millimetres,
// whatever that unit is: through the real `easel --batch`, the plug-in, the companion and the
// print steps. Unit sizes come from their definitions (1 in = 72 pt = 25.4 mm, a pica is 12 pt,
// a CSS pixel 1/96 in), never from the product's tables.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "case_name.h"
#include "easel_program.h"

namespace tessaly::e2e {
namespace {

constexpr double kMm = 72 / 25.4;
constexpr double kTolerance = 0.05;  // points
// Narrower than the label is wide (220 mm), so that the label overlaps itself.
constexpr double kTopMm = 65;
constexpr double kBottomMm = 50;

QByteArray drawing(const char* unit) {
    return QByteArray(R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
    width="220mm" height="70mm" viewBox="0 0 220 70">
  <sodipodi:namedview inkscape:document-units=")svg") +
           unit + R"svg("/>
  <g inkscape:groupmode="layer" inkscape:label="Label">
    <rect id="paper" width="220" height="70" fill="#fdf6e3"/>
    <circle id="dot" cx="110" cy="35" r="20" fill="#e76f51"/>
  </g>
</svg>
)svg";
}

struct UnitCase {
    std::string name;  // the document's unit
    double pointsPerUnit;
};

void PrintTo(const UnitCase& c, std::ostream* out) {
    *out << c.name;
}

struct Result {
    QJsonObject answer;      // the companion's
    QJsonObject dimensions;  // Easel's
    QString err;
};

class EaselDocumentUnits : public EaselProgram, public ::testing::WithParamInterface<UnitCase> {
protected:
    Result cup(const char* unit, const QString& top, const QString& bottom) {
        writeFile("label.svg", drawing(unit));
        const EaselRun r = run({"--batch", path("label.svg"), "--artboard", "--top", top,
                                "--bottom", bottom, "--cut-line", "--output", path("out.svg")});
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QList<QByteArray> lines = r.lines();
        Result result{r.answer(), {}, r.err};
        if (lines.size() >= 2)
            result.dimensions = QJsonDocument::fromJson(lines[lines.size() - 2]).object();
        return result;
    }
};

TEST_P(EaselDocumentUnits, ATypedCupIsTheSameCupAsInMillimetres) {
    const UnitCase& c = GetParam();
    const Result mm = cup("mm", QString::number(kTopMm) + "mm", QString::number(kBottomMm) + "mm");
    const Result own = cup(c.name.c_str(), QString::number(kTopMm * kMm / c.pointsPerUnit, 'f', 9),
                           QString::number(kBottomMm * kMm / c.pointsPerUnit, 'f', 9));
    SCOPED_TRACE(own.err.toStdString());

    EXPECT_NEAR(own.answer["circumference"].toDouble(), kTopMm * kMm * 3.141592653589793,
                kTolerance);
    EXPECT_NEAR(own.answer["circumference"].toDouble(), mm.answer["circumference"].toDouble(),
                kTolerance);
    EXPECT_EQ(own.answer["overlaps"], QJsonValue(true));
    EXPECT_EQ(own.answer["committed"], QJsonValue(true));

    EXPECT_EQ(own.dimensions["unit"].toString().toStdString(), c.name);
    EXPECT_EQ(own.dimensions["overlaps"], QJsonValue(true));
    EXPECT_NEAR(own.dimensions["angle"].toDouble(), mm.dimensions["angle"].toDouble(), 1e-6);
    int lengths = 0;
    for (auto it = mm.dimensions.begin(); it != mm.dimensions.end(); ++it) {
        if (!it->isObject())
            continue;
        ++lengths;
        const QJsonObject expected = it->toObject();
        const QJsonObject got = own.dimensions[it.key()].toObject();
        const double points = expected["pt"].toDouble();
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_NEAR(expected["mm"].toDouble() * kMm, points, kTolerance);
        EXPECT_NEAR(got["pt"].toDouble(), points, kTolerance);
        EXPECT_NEAR(got[QString::fromStdString(c.name)].toDouble() * c.pointsPerUnit, points,
                    kTolerance);
    }
    // The two radii, the chord, the box's two sides, the two heights, the circumference and
    // the overlap.
    EXPECT_EQ(lengths, 9);
}

INSTANTIATE_TEST_SUITE_P(Units, EaselDocumentUnits,
                         ::testing::Values(UnitCase{"pt", 1}, UnitCase{"px", 72 / 96.0},
                                           UnitCase{"mm", kMm}, UnitCase{"cm", 10 * kMm},
                                           UnitCase{"in", 72}, UnitCase{"pc", 12}),
                         tessaly::test::caseName);

}  // namespace
}  // namespace tessaly::e2e
