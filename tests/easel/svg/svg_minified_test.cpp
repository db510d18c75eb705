// Values as minifiers write them, which browsers and librsvg read: numbers run together where
// a sign or a second point starts the next one, and a radius left empty. Each row's file must
// give the art that the plainly written one gives.

#include <gtest/gtest.h>

#include "case_name.h"
#include "svg.h"

namespace easel {
namespace {

struct MinifiedCase {
    const char* name;
    const char* minified;
    const char* plain;
};

QByteArray drawing(const char* body) {
    return QString(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">%1</svg>")
        .arg(body)
        .toUtf8();
}

// The bounds of the one piece of art the body draws.
Rect onlyArt(const char* body) {
    Document doc;
    QString error;
    EXPECT_TRUE(readSvg(drawing(body), "minified.svg", {}, &doc, &error)) << error.toStdString();
    if (doc.layers().empty())
        return {};
    const std::vector<ArtId>& members = doc.art(doc.layers().front().group)->members;
    EXPECT_EQ(members.size(), 1u);
    return members.empty() ? Rect{} : doc.bounds(members.front());
}

class MinifiedValues : public ::testing::TestWithParam<MinifiedCase> {};

TEST_P(MinifiedValues, ReadAsTheirPlainForm) {
    const MinifiedCase& c = GetParam();
    const Rect got = onlyArt(c.minified), want = onlyArt(c.plain);
    const double got4[] = {got.x0, got.y0, got.x1, got.y1};
    const double want4[] = {want.x0, want.y0, want.x1, want.y1};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got4[k], want4[k], 1e-9)
            << "bound " << k << ": (" << got.x0 << ", " << got.y0 << ")-(" << got.x1 << ", "
            << got.y1 << ") against (" << want.x0 << ", " << want.y0 << ")-(" << want.x1 << ", "
            << want.y1 << ")";
    EXPECT_LT(want.x0, want.x1) << "the plain form draws something";
}

INSTANTIATE_TEST_SUITE_P(
    Values, MinifiedValues,
    ::testing::Values(
        MinifiedCase{
            "MatrixWithSignsAsSeparators",
            R"s(<rect width="9" height="9" transform="matrix(-1 1-1 0 19.5-9)"/>)s",
            R"s(<rect width="9" height="9" transform="matrix(-1, 1, -1, 0, 19.5, -9)"/>)s"},
        MinifiedCase{"TranslateWithASecondPoint",
                     R"s(<rect width="9" height="9" transform="translate(1.5.5)"/>)s",
                     R"s(<rect width="9" height="9" transform="translate(1.5 0.5)"/>)s"},
        MinifiedCase{"PointsRunTogether", R"s(<polygon points="0,0 10-10 20.5.5"/>)s",
                     R"s(<polygon points="0 0 10 -10 20.5 0.5"/>)s"},
        MinifiedCase{"EmptyEllipseRadius", R"s(<ellipse cx="50" cy="50" rx="20" ry=""/>)s",
                     R"s(<ellipse cx="50" cy="50" rx="20" ry="20"/>)s"},
        MinifiedCase{"AutoEllipseRadius", R"s(<ellipse cx="50" cy="50" rx="auto" ry="10"/>)s",
                     R"s(<ellipse cx="50" cy="50" rx="10" ry="10"/>)s"},
        MinifiedCase{"EmptyRectRadius",
                     R"s(<rect width="40" height="20" rx="5" ry="" transform="rotate(30)"/>)s",
                     R"s(<rect width="40" height="20" rx="5" ry="5" transform="rotate(30)"/>)s"}),
    tessaly::test::caseName);

}  // namespace
}  // namespace easel
