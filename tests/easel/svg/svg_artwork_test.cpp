// What designers' files hold: style sheets, gradients, dashes, symbols, live text, kept
// elements drawn by librsvg, and the warnings for what is not fully handled.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <zlib.h>

#include "fixture.h"
#include "read_document.h"
#include "renderer.h"
#include "svg.h"

namespace easel {
namespace {

// The viewBox matches width and height, so one user unit is one CSS pixel. The document stores
// lengths in points, 0.75 per user unit, which is why the expected values below are scaled by
// 0.75.
QByteArray svg(const QString& body) {
    return QString(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" height=\"100\" "
               "viewBox=\"0 0 100 100\">%1</svg>")
        .arg(body)
        .toUtf8();
}

// Always reads under the file name "art.svg", which is why warnings begin "art.svg:".
Document read(const QByteArray& data, QStringList* warnings = nullptr,
              const QString& baseDir = {}) {
    return fixture::readDocument(data, baseDir, warnings, "art.svg");
}

using fixture::named;

QRgb pixelAt(const Document& doc, int x, int y) {
    // 96 dpi turns a point into 96/72 pixels, so 0.75 pt, one user unit, becomes exactly one
    // pixel. Each call renders the whole output area again.
    const QImage image = renderImage(doc, outputArea(doc), 96);  // one pixel per user unit
    return image.pixel(x, y);
}

TEST(SvgStyleSheets, CascadeBySelectorWeightOrderAndImportance) {
    const Document doc =
        read(svg("<style>rect { fill: red } .a { fill: lime } #x { fill: blue } "
                 "g > .b { fill: #ff0 !important } /* comment */ .c { stroke: #000; "
                 "stroke-width: 2 }</style>"
                 "<rect id=\"t1\" class=\"a\" width=\"1\" height=\"1\"/>"
                 "<rect id=\"x\" class=\"a\" width=\"1\" height=\"1\"/>"
                 "<g><rect id=\"t3\" class=\"b\" style=\"fill:#123\" width=\"1\" height=\"1\"/></g>"
                 "<rect id=\"t4\" class=\"a c\" fill=\"#456\" width=\"1\" height=\"1\"/>"));
    // Returns an invalid QColor when no element has the name, so a missing element fails the
    // comparison instead of dereferencing null.
    auto fill = [&](const char* name) {
        const Art* a = named(doc, name);
        return a ? QColor::fromRgbF(a->style.fill.red, a->style.fill.green, a->style.fill.blue)
                 : QColor();
    };
    EXPECT_EQ(fill("t1"), QColor(0, 255, 0));    // class beats type
    EXPECT_EQ(fill("x"), QColor(0, 0, 255));     // id beats class
    EXPECT_EQ(fill("t3"), QColor(255, 255, 0));  // !important beats style=""
    EXPECT_EQ(fill("t4"), QColor(0, 255, 0));    // a sheet beats presentation attributes
    // The stroke width of 2 user units comes from the .c rule and is stored in points: 2 × 0.75 =
    // 1.5.
    EXPECT_DOUBLE_EQ(named(doc, "t4")->style.strokeWidth, 2 * 0.75);
}

TEST(SvgPaint, GradientsKeepTheirStopsUnitsAndSpread) {
    const Document doc = read(
        svg("<defs><linearGradient id=\"base\"><stop offset=\"0\" stop-color=\"red\"/>"
            "<stop offset=\"100%\" stop-color=\"blue\" stop-opacity=\"0.5\"/></linearGradient>"
            "<radialGradient id=\"r\" href=\"#base\" spreadMethod=\"reflect\" r=\"0.25\"/>"
            "</defs><rect id=\"lin\" x=\"10\" y=\"10\" width=\"80\" height=\"20\" "
            "fill=\"url(#base)\"/><rect id=\"rad\" x=\"10\" y=\"50\" width=\"40\" height=\"40\" "
            "fill=\"url(#r)\"/>"));
    const Art* lin = named(doc, "lin");
    ASSERT_TRUE(lin);
    // ASSERT rather than EXPECT, because the lines that follow read the stops and end points,
    // which only mean something for a gradient.
    ASSERT_EQ(lin->paints.fill.kind, Gradient::Linear);
    ASSERT_EQ(lin->paints.fill.stops.size(), 2u);
    EXPECT_NEAR(lin->paints.fill.stops[1].color.alphaF(), 0.5, 0.01);
    // Bounding-box units: the gradient's 0..1 spans the rectangle (10..90 user units).
    const QPointF start = lin->paints.fill.toDocument.map(lin->paints.fill.start);
    const QPointF end = lin->paints.fill.toDocument.map(lin->paints.fill.end);
    EXPECT_NEAR(start.x(), 10 * 0.75, 1e-9);
    EXPECT_NEAR(end.x(), 90 * 0.75, 1e-9);
    const Art* rad = named(doc, "rad");
    ASSERT_TRUE(rad);
    EXPECT_EQ(rad->paints.fill.kind, Gradient::Radial);
    EXPECT_EQ(rad->paints.fill.spread, Gradient::Reflect);
    // The radial gradient has no stops of its own; it takes them through its href.
    EXPECT_EQ(rad->paints.fill.stops.size(), 2u);  // from the gradient it refers to
    // Drawn: red at the left end, blue-ish at the right.
    const QColor left(pixelAt(doc, 12, 20)), right(pixelAt(doc, 88, 20));
    EXPECT_GT(left.red(), 200);
    EXPECT_GT(right.blue(), left.blue());
}

TEST(SvgPaint, DashesScaleWithTheShapeAndRoundTrip) {
    const Document doc =
        read(svg("<g transform=\"scale(2)\"><path id=\"d\" d=\"M0 10H40\" "
                 "stroke=\"#000\" stroke-dasharray=\"4 2 1\"/></g>"));
    const Art* d = named(doc, "d");
    ASSERT_TRUE(d);
    // An odd list repeats; lengths follow the 2x scale and points (0.75 per user unit).
    const std::vector<double> expected = {6, 3, 1.5, 6, 3, 1.5};
    ASSERT_EQ(d->paints.dashes.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(d->paints.dashes[k], expected[k], 1e-9);
    // The dashes are written out and read back, then compared exactly as vectors of doubles, so
    // the scaling has to survive the round trip without any rounding.
    const Document again = read(writeSvg(doc, {}));
    EXPECT_EQ(named(again, "d")->paints.dashes, d->paints.dashes);
}

TEST(SvgStructure, SymbolsSwitchAndHiddenElements) {
    QStringList warnings;
    const Document doc = read(
        svg("<symbol id=\"s\" viewBox=\"0 0 10 10\"><rect id=\"in\" width=\"10\" height=\"10\" "
            "fill=\"green\"/></symbol><use id=\"u\" href=\"#s\" x=\"20\" y=\"20\" width=\"20\" "
            "height=\"20\"/><switch><rect id=\"skip\" requiredExtensions=\"x\" width=\"1\" "
            "height=\"1\"/><rect id=\"take\" width=\"1\" height=\"1\"/></switch>"
            "<rect id=\"gone\" visibility=\"hidden\" width=\"1\" height=\"1\"/>"),
        &warnings);
    const Art* in = named(doc, "in");
    ASSERT_TRUE(in);
    // bounds fills empty through the pointer. Starting it at true means an untouched flag reads as
    // empty.
    bool empty = true;
    const Rect b = doc.bounds(in->id, &empty);
    EXPECT_NEAR(b.width(), 20 * 0.75, 1e-9);  // the symbol's 10 units fill the use's 20
    // requiredExtensions="x" fails its test, so the switch passes over that child and takes the
    // next one. The skipped child is not in the document at all.
    EXPECT_FALSE(named(doc, "skip"));
    EXPECT_TRUE(named(doc, "take"));
    // An element hidden with visibility stays in the document, with its hidden flag set.
    EXPECT_TRUE(named(doc, "gone")->hidden);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(SvgText, LiveTextHasOutlinesAndIsWrittenBackAsText) {
    const Document doc = read(
        svg("<text id=\"t\" x=\"50\" y=\"50\" text-anchor=\"middle\" font-family=\"DejaVu Sans\" "
            "font-size=\"20\" fill=\"#c00\">Hi <tspan font-weight=\"bold\">there</tspan></text>"));
    const Art* t = named(doc, "t");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->text);
    EXPECT_EQ(t->members.size(), 2u);  // one outline per run
    bool empty = true;
    const Rect b = doc.bounds(t->id, &empty);
    ASSERT_FALSE(empty);
    // Anchored in the middle: the outlines straddle x = 50 user units (37.5 pt).
    EXPECT_NEAR((b.x0 + b.x1) / 2, 37.5, 2);
    // The text must be written back as a text element, not as outlines. Reading it again must give
    // the same bounds to within 1e-6, which means the same font and layout are chosen.
    const QByteArray written = writeSvg(doc, {});
    EXPECT_TRUE(written.contains("<text")) << written.toStdString();
    EXPECT_TRUE(written.contains("there"));
    const Document again = read(written);
    ASSERT_TRUE(named(again, "t"));
    const Rect b2 = again.bounds(named(again, "t")->id, &empty);
    EXPECT_NEAR(b2.x0, b.x0, 1e-6);
    EXPECT_NEAR(b2.y1, b.y1, 1e-6);
}

TEST(SvgText, SelectingPartOfTheGlyphsSelectsTheWholeText) {
    Document doc =
        read(svg("<text id=\"t\" x=\"5\" y=\"50\">A <tspan fill=\"red\">B</tspan></text>"));
    const Art* t = named(doc, "t");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->members.size(), 2u);
    // Selects only the second run's outline. The selection must then name the whole text object
    // and nothing else.
    doc.art(t->members[1])->selected = true;
    EXPECT_EQ(doc.selection(), std::vector<ArtId>{t->id});
}

TEST(SvgText, AnUnknownFontIsNamedAndAnotherDrawsTheText) {
    QStringList warnings;
    const Document doc =
        read(svg("<text id=\"t\" x=\"5\" y=\"50\" font-family=\"No Such Font Anywhere\">A</text>"),
             &warnings);
    // Exactly one warning, naming the family. The text's bounds are still non-empty, because
    // another font draws it.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("No Such Font Anywhere")) << warnings[0].toStdString();
    bool empty = true;
    doc.bounds(named(doc, "t")->id, &empty);
    EXPECT_FALSE(empty);
}

// Fonts as the desktop resolves them: a family that is not installed but has one of the same
// metrics (fontconfig's metric aliases) is drawn with that one and the stand-in named; one
// without is missing (batch refuses it); a font the file defines is never one to install.
TEST(SvgText, AMissingFontTakesAStandInOfTheSameMetricsOrIsNamed) {
    // missing says whether the family should appear in the list of missing fonts that readSvg
    // fills, the list the batch program refuses on.
    struct Case {
        const char* family;  // as font-family says it
        const char* warning;
        bool missing;
    } const cases[] = {
        {"Arial", "the font \"Arial\" is not installed; \"", false},
        {"'Times New Roman', serif", "the font \"Times New Roman\" is not installed; \"", false},
        {"Bitstream Vera Sans", "\"DejaVu Sans\", which has the same metrics", false},
        {"No Such Font Anywhere",
         "\"No Such Font Anywhere\" is not installed; its text is drawn "
         "with another",
         true},
        {"Handmade", "\"Handmade\" is an SVG font defined in the file", false},
    };
    // Defines the "Handmade" SVG font with a single glyph. It is put into every drawing, but only
    // the last case uses it.
    const QString svgFont =
        "<defs><font id=\"hand\" horiz-adv-x=\"500\"><font-face font-family=\"Handmade\" "
        "units-per-em=\"1000\"/><glyph unicode=\"A\" d=\"M0 0H500V700z\"/></font></defs>";
    auto textIn = [&](const QString& family) {
        return svg(svgFont + "<text id=\"t\" x=\"5\" y=\"50\" font-size=\"20\" font-family=\"" +
                   family + "\">Average</text>");
    };
    auto width = [](const Document& doc) {
        bool empty = true;
        const Rect b = doc.bounds(named(doc, "t")->id, &empty);
        return empty ? 0.0 : b.width();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        Document doc;
        QString error;
        QStringList warnings, missing;
        // readSvg is called directly here because it also returns the missing-font list.
        ASSERT_TRUE(
            readSvg(textIn(c.family), "art.svg", QString(), &doc, &error, &warnings, &missing))
            << error.toStdString();
        ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
        EXPECT_TRUE(warnings[0].contains(c.warning)) << warnings[0].toStdString();
        EXPECT_EQ(missing.isEmpty(), !c.missing) << missing.join(", ").toStdString();
        const int quote = warnings[0].indexOf("; \"");
        if (quote < 0)
            continue;
        // The stand-in named is the one that set the text.
        const QString standIn = warnings[0].mid(quote + 3).section('"', 0, 0);
        EXPECT_NEAR(width(doc), width(read(textIn(standIn))), 1e-6) << standIn.toStdString();
    }
}

TEST(SvgKept, MasksAndFiltersAreKeptDrawnByLibrsvgAndWrittenBackAsTheyCame) {
    const Document doc = read(
        svg("<defs><mask id=\"m\"><rect width=\"50\" height=\"100\" fill=\"#fff\"/></mask>"
            "<filter id=\"f\"><feGaussianBlur stdDeviation=\"2\"/></filter></defs>"
            "<style>.k { fill: #00f }</style>"
            "<g id=\"masked\" mask=\"url(#m)\"><rect class=\"k\" width=\"100\" height=\"100\"/>"
            "</g><circle id=\"blurred\" cx=\"50\" cy=\"50\" r=\"5\" filter=\"url(#f)\"/>"));
    const Art* masked = named(doc, "masked");
    ASSERT_TRUE(masked);
    // A masked group cannot be turned into editable art, so it is kept as its source, with the
    // mask stored in its defs.
    EXPECT_EQ(masked->type, kKeptArt);
    EXPECT_TRUE(masked->defs.contains("<mask"));
    // The sheet's colour travels with the kept source.
    EXPECT_TRUE(masked->source.contains("fill:#00f")) << masked->source.toStdString();
    // Drawn: blue left of the mask's edge, white right of it.
    EXPECT_EQ(QColor(pixelAt(doc, 10, 90)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(pixelAt(doc, 90, 90)), QColor(255, 255, 255));
    const QByteArray written = writeSvg(doc, {});
    // The mask may be written either as an attribute or inside a style attribute; either form
    // passes.
    EXPECT_TRUE(written.contains("mask=\"url(#m)\"") || written.contains("mask:url(#m)"));
    EXPECT_TRUE(written.contains("feGaussianBlur"));
    // Read a second time, the element is still kept and still draws the same way.
    const Document again = read(written);
    EXPECT_EQ(named(again, "masked")->type, kKeptArt);
    EXPECT_EQ(QColor(pixelAt(again, 10, 90)), QColor(0, 0, 255));
}

TEST(SvgWarnings, AMissingLinkedImageIsNamedAndKept) {
    QStringList warnings;
    const Document doc = read(svg("<image id=\"photo\" href=\"gone/photo.png\" width=\"10\" "
                                  "height=\"10\"/>"),
                              &warnings, "/drawings");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("/drawings/gone/photo.png")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].startsWith("art.svg:1:"));
    EXPECT_EQ(named(doc, "photo")->type, ArtType::Placed);
}

TEST(SvgWarnings, BadPathDataIsDrawnUpToTheErrorAndNamed) {
    QStringList warnings;
    const Document doc = read(svg("\n\n<path id=\"p\" d=\"M0 0 L10 0 L10 10 L\"/>"), &warnings);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("art.svg:3: bad path data")) << warnings[0].toStdString();
    EXPECT_EQ(named(doc, "p")->anchors.size(), 3u);
}

TEST(SvgFiles, CompressedFilesOpen) {
    QTemporaryDir dir;
    const QString path = dir.filePath("art.svgz");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray plain = svg("<rect id=\"r\" width=\"5\" height=\"5\"/>");
    // 256 spare bytes are enough for such a short input at level 9. If the buffer is too small,
    // deflate does not return Z_STREAM_END, and the ASSERT catches that.
    QByteArray gz(plain.size() + 256, 0);
    z_stream z{};
    // windowBits of 16 + MAX_WBITS makes zlib write gzip framing, which is what a .svgz file
    // holds.
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(gz.data());
    z.avail_out = static_cast<uInt>(gz.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    gz.resize(static_cast<int>(z.total_out));
    deflateEnd(&z);
    file.write(gz);
    file.close();
    Document doc;
    QString error;
    ASSERT_TRUE(readSvgFile(path, &doc, &error)) << error.toStdString();
    EXPECT_TRUE(named(doc, "r"));
}

TEST(SvgEnvelopes, BentArtChangedByAnotherEditorIsKeptWithAWarning) {
    Document doc = read(svg("<rect id=\"r\" width=\"50\" height=\"20\" fill=\"#f00\"/>"));
    doc.art(named(doc, "r")->id)->selected = true;
    ArtId envelope = kNoArt;
    ASSERT_EQ(doc.makeEnvelope(0, 50, &envelope), plugin::host::kNoError);
    // The name lets named() find the envelope after a round trip.
    doc.art(envelope)->name = "Tessaly";
    const QByteArray written = writeSvg(doc, {});
    ASSERT_TRUE(written.contains("easel:bent="));

    // Unchanged, or only reformatted: the envelope comes back.
    QStringList warnings;
    // Reformatting only: two spaces are added after every newline. The envelope must come back
    // with no warning.
    Document same = read(QByteArray(written).replace("\n", "\n  "), &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(named(same, "Tessaly")->type, ArtType::Envelope);

    // Another editor recolours the bent rectangle: that is kept, and the contents too.
    QByteArray changed = written;
    // The bent rectangle's fill is written as fill="#ff0000", 14 characters. It is swapped for a
    // green one of the same length, so nothing else in the file moves.
    const int bent = changed.indexOf("fill=\"#ff0000\"");
    ASSERT_GT(bent, 0);
    changed.replace(bent, 14, "fill=\"#00ff00\"");
    Document reopened = read(changed, &warnings);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("changed by another editor")) << warnings[0].toStdString();
    const Art* kept = named(reopened, "Tessaly");
    ASSERT_TRUE(kept);
    // The edited art is kept as a plain group, and the unbent contents are kept beside it, hidden.
    // The page shows the other editor's green.
    EXPECT_EQ(kept->type, ArtType::Group);
    const Art* unbent = named(reopened, "Tessaly (unbent contents)");
    ASSERT_TRUE(unbent);
    EXPECT_TRUE(unbent->hidden);
    EXPECT_EQ(QColor(pixelAt(reopened, 10, 10)), QColor(0, 255, 0));
}

// A kept element is drawn whole at its own scale: under a drop shadow, in a scaled group with a
// mask, with an offset that brings it in from outside its extent. One that librsvg draws blank
// under its filter is named.
TEST(SvgKeptArt, IsDrawnWholeOrNamed) {
    struct Case {
        const char* body;
        QPoint inside;   // a pixel of the art
        QPoint outside;  // a pixel it must leave alone
        QRgb colour;     // of the art at `inside`
    };
    // Shadow: the red shadow is offset by 10 and spreads 1, leaving (90, 10) white. Mask: scale(4)
    // grows the 20-unit mask to 80 pixels and the rectangle to 100, so (70, 70) is green and (90,
    // 90) is masked out. Offset: moving 15 shifts the rectangle from 10–70 to 25–85, so (15, 15)
    // is left empty.
    const Case cases[] = {
        {"<filter id=\"f\"><feDropShadow dx=\"10\" dy=\"10\" stdDeviation=\"1\" "
         "flood-color=\"#f00\"/></filter><rect x=\"20\" y=\"20\" width=\"40\" height=\"40\" "
         "fill=\"#00f\" filter=\"url(#f)\"/>",
         {40, 40},
         {90, 10},
         qRgb(0, 0, 255)},
        {"<mask id=\"m\"><rect width=\"20\" height=\"20\" fill=\"#fff\"/></mask>"
         "<g transform=\"scale(4)\" mask=\"url(#m)\"><rect width=\"25\" height=\"25\" "
         "fill=\"#0f0\"/></g>",
         {70, 70},
         {90, 90},
         qRgb(0, 255, 0)},
        {"<filter id=\"f\"><feOffset dx=\"15\" dy=\"15\"/></filter><rect x=\"10\" y=\"10\" "
         "width=\"60\" height=\"60\" fill=\"#00f\" filter=\"url(#f)\"/>",
         {30, 30},
         {15, 15},
         qRgb(0, 0, 255)},
    };
    for (const Case& c : cases) {
        QStringList warnings;
        // A white page under the art, so that the picture is of the whole page.
        const Document doc = read(
            svg(QString("<rect width=\"100\" height=\"100\" fill=\"#fff\"/>") + c.body), &warnings);
        const QColor inside(pixelAt(doc, c.inside.x(), c.inside.y()));
        const QColor outside(pixelAt(doc, c.outside.x(), c.outside.y()));
        // Colours are compared through name(), which writes #rrggbb, so alpha plays no part.
        EXPECT_EQ(inside.name(), QColor(c.colour).name()) << c.body;
        EXPECT_EQ(outside.name(), QColor(Qt::white).name()) << c.body;
    }
    QStringList warnings;
    // A flood of opacity 0 leaves the filter's output empty, so the warning must name the filter.
    read(svg("<filter id=\"f\"><feFlood flood-opacity=\"0\"/></filter><rect width=\"50\" "
             "height=\"50\" filter=\"url(#f)\"/>"),
         &warnings);
    EXPECT_TRUE(warnings.join('\n').contains("draws nothing with filter \"url(#f)\""))
        << warnings.join('\n').toStdString();
}

}  // namespace
}  // namespace easel
