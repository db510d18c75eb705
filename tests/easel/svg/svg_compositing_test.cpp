// How art mixes with what lies below it: blend modes and isolation, drawn or named, kept
// through a save; and paints that name no server, or are malformed, falling back as SVG says.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>

#include "read_document.h"
#include "renderer.h"
#include "svg.h"

namespace easel {
namespace {

QByteArray svg(const QString& body) {
    return QString(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
               "viewBox=\"0 0 100 100\">%1</svg>")
        .arg(body)
        .toUtf8();
}

// The colour at the middle of the page, drawn at one pixel a user unit on white.
QColor middle(const Document& doc) {
    return renderImage(doc, outputArea(doc), 96).pixelColor(50, 50);
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

// Every group's blend mode and isolation, in paint order.
QStringList blending(const Document& doc) {
    QStringList out;
    doc.walk([&](const Art& a) {
        if (a.type == ArtType::Group && (!a.blend.isEmpty() || a.isolated))
            out << a.blend + (a.isolated ? "/isolated" : "");
        return true;
    });
    return out;
}

struct Blend {
    const char* style;
    const char* kept;     // what the document keeps, as blending() lists it
    QColor drawn;         // over cyan, a yellow square drawn with the style
    const char* warning;  // what a warning names, or empty for none
};

void PrintTo(const Blend& b, std::ostream* os) {
    *os << b.style;
}

class Blending : public ::testing::TestWithParam<Blend> {};

TEST_P(Blending, IsDrawnOrNamed) {
    const Blend& c = GetParam();
    QStringList warnings;
    const Document doc = fixture::readDocument(
        svg(QString(
                "<rect width=\"100\" height=\"100\" fill=\"#0ff\"/>"
                "<rect x=\"25\" y=\"25\" width=\"50\" height=\"50\" fill=\"#ff0\" style=\"%1\"/>")
                .arg(c.style)),
        {}, &warnings);
    EXPECT_EQ(blending(doc).join(','), QString(c.kept));
    const QColor drawn = middle(doc);
    EXPECT_TRUE(near(drawn, c.drawn))
        << "drawn " << drawn.name().toStdString() << ", expected " << c.drawn.name().toStdString();
    if (*c.warning) {
        EXPECT_TRUE(warnings.join('\n').contains(c.warning)) << warnings.join('\n').toStdString();
    } else {
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }
    // A save keeps it.
    const Document reread = fixture::readDocument(writeSvg(doc, {}));
    EXPECT_EQ(blending(reread).join(','), QString(c.kept));
    EXPECT_TRUE(near(middle(reread), c.drawn));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Blending,
    ::testing::Values(Blend{"mix-blend-mode:multiply", "multiply", QColor(0, 255, 0), ""},
                      Blend{"mix-blend-mode:screen", "screen", QColor(255, 255, 255), ""},
                      Blend{"mix-blend-mode:difference", "difference", QColor(255, 0, 255), ""},
                      Blend{"mix-blend-mode:darken", "darken", QColor(0, 255, 0), ""},
                      Blend{"mix-blend-mode:normal", "", QColor(255, 255, 0), ""},
                      Blend{"isolation:isolate", "/isolated", QColor(255, 255, 0), ""},
                      Blend{"mix-blend-mode:hue", "", QColor(255, 255, 0), "\"hue\""},
                      Blend{"mix-blend-mode:luminosity", "", QColor(255, 255, 0), "\"luminosity\""},
                      Blend{"mix-blend-mode:sideways", "", QColor(255, 255, 0), "\"sideways\""}));

TEST(Blending, AnIsolatedGroupKeepsItsMembersFromTheBackdrop) {
    // Multiplied with the group's white alone, the yellow stays yellow; without isolation it
    // mixes with the cyan below into green.
    auto drawn = [](const char* isolation) {
        return middle(fixture::readDocument(
            svg(QString("<rect width=\"100\" height=\"100\" fill=\"#0ff\"/><g style=\"%1\">"
                        "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"#fff\"/>"
                        "<rect x=\"25\" y=\"25\" width=\"50\" height=\"50\" fill=\"#ff0\" "
                        "style=\"mix-blend-mode:multiply\"/></g>")
                    .arg(isolation))));
    };
    EXPECT_TRUE(near(drawn("isolation:isolate"), QColor(255, 255, 0)))
        << drawn("isolation:isolate").name().toStdString();
    EXPECT_TRUE(near(drawn("isolation:auto"), QColor(0, 255, 0)))
        << drawn("isolation:auto").name().toStdString();
}

struct Fallback {
    const char* fill;
    QColor drawn;  // inside a group filled grey, on white
};

void PrintTo(const Fallback& f, std::ostream* os) {
    *os << f.fill;
}

class PaintFallback : public ::testing::TestWithParam<Fallback> {};

TEST_P(PaintFallback, FollowsSvg) {
    const Fallback& c = GetParam();
    const Document doc = fixture::readDocument(
        svg(QString("<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#00f\"/>"
                    "<stop offset=\"1\" stop-color=\"#00f\"/></linearGradient>"
                    "<rect id=\"r\" width=\"1\" height=\"1\"/></defs><g fill=\"#888\">"
                    "<rect x=\"10\" y=\"10\" width=\"80\" height=\"80\" fill=\"%1\"/></g>")
                .arg(c.fill)));
    const QColor drawn = middle(doc);
    EXPECT_TRUE(near(drawn, c.drawn)) << c.fill << ": drawn " << drawn.name().toStdString()
                                      << ", expected " << c.drawn.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paints, PaintFallback,
                         ::testing::Values(Fallback{"url(#nothing) #c33", QColor(0xcc, 0x33, 0x33)},
                                           Fallback{"url(#nothing)", QColor(255, 255, 255)},
                                           Fallback{"url(#nothing) none", QColor(255, 255, 255)},
                                           Fallback{"url(#) #36c", QColor(0x33, 0x66, 0xcc)},
                                           Fallback{"url(#r) #c33", QColor(0xcc, 0x33, 0x33)},
                                           Fallback{"url(#r)", QColor(255, 255, 255)},
                                           Fallback{"url(#g", QColor(0, 0, 255)},
                                           Fallback{"url(#nothing", QColor(255, 255, 255)},
                                           Fallback{"url('#g') #c33", QColor(0, 0, 255)},
                                           Fallback{"rgb(200, 60, 20", QColor(200, 60, 20)},
                                           Fallback{"notacolour", QColor(0x88, 0x88, 0x88)}));

}  // namespace
}  // namespace easel
