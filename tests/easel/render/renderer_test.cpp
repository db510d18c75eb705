/*
 * Checks the renderer through pictures of small SVG pages read into documents. Most tests draw at
 * 72 dpi, where one user unit is one pixel, and check single pixels against colours rounded to
 * steps of 4. The tests cover fills, strokes, clips, hidden art, images, envelopes bent through a
 * mesh, and painted bounds. One test compares Easel's picture with QSvgRenderer's drawing of the
 * written SVG, and another writes the active artboard to PNG and PDF files. leaningEnvelope builds
 * the bent document that three tests share.
 */
#include "renderer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "fixture.h"
#include "print_pdf.h"
#include "read_document.h"
#include "svg.h"

namespace easel {
namespace {

using fixture::readDocument;

// A page of 100 x 50 points whose user unit is one point: at 72 dpi, SVG user coordinates are
// pixel coordinates.
QByteArray page(const QString& body) {
    // The viewBox and the page size agree, so one user unit is one point. The xlink and inkscape
    // namespaces let bodies use image links and layer attributes.
    return QString(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
               "viewBox=\"0 0 100 50\" width=\"100pt\" height=\"50pt\">%1</svg>")
        .arg(body)
        .toUtf8();
}

QImage render(const Document& doc) {
    // The page's 100 x 50 points come out as 100 x 50 pixels at 72 dpi, as the first test asserts.
    return renderImage(doc, outputArea(doc), 72);
}

// The colour at pixel (x, y), as "r,g,b" so that failures say what was there. Channels are
// rounded to steps of 4, so that blending's rounding does not matter.
std::string at(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    // Rounds to the nearest step of 4: 127 gives 129 / 4 * 4 = 128. Both 254 and 255 give 256,
    // which min brings back to 255.
    auto channel = [](int v) { return std::to_string(std::min(255, (v + 2) / 4 * 4)); };
    return channel(c.red()) + "," + channel(c.green()) + "," + channel(c.blue());
}

constexpr char kWhite[] = "255,255,255";
constexpr char kRed[] = "255,0,0";
constexpr char kGreen[] = "0,255,0";
constexpr char kBlue[] = "0,0,255";

// Red, green over blue, white: one colour per quadrant.
QImage quadrants() {
    // Opaque and 16 pixels square, so each quadrant is 8 pixels. A picture drawn flipped or
    // rotated would put the wrong colour in a corner.
    QImage picture(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            picture.setPixel(x, y,
                             y < 8 ? (x < 8 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                   : (x < 8 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
        }
    }
    return picture;
}

TEST(Renderer, FillsWithTheFillRuleAndStrokesWithWidthCapAndOpacity) {
    // Both subpaths of each square run the same way round. Even-odd leaves the inner square empty,
    // while non-zero counts it twice and fills it. The 10-wide strokes on y = 10 cover rows 5 to
    // 15. A butt cap stops at x = 60, and a square cap reaches x = 55. Half-opaque red on white
    // gives 127.5 in green and blue, which rounds to 128.
    const QImage image = render(readDocument(page(
        "<path fill=\"red\" fill-rule=\"evenodd\" d=\"M2 2H22V22H2Z M7 7H17V17H7Z\"/>"
        "<path fill=\"red\" d=\"M26 2H46V22H26Z M31 7H41V17H31Z\"/>"
        "<path fill=\"none\" stroke=\"blue\" stroke-width=\"10\" d=\"M60 10H90\"/>"
        "<path fill=\"none\" stroke=\"blue\" stroke-width=\"10\" stroke-linecap=\"square\" "
        "d=\"M60 35H90\"/>"
        "<rect x=\"2\" y=\"30\" width=\"20\" height=\"15\" fill=\"red\" fill-opacity=\"0.5\"/>")));
    ASSERT_EQ(image.size(), QSize(100, 50));
    EXPECT_EQ(at(image, 4, 4), kRed);
    EXPECT_EQ(at(image, 12, 12), kWhite) << "the even-odd hole";
    EXPECT_EQ(at(image, 36, 12), kRed) << "non-zero fills the inner square";
    EXPECT_EQ(at(image, 50, 12), kWhite);
    EXPECT_EQ(at(image, 75, 6), kBlue) << "half the width above the line";
    EXPECT_EQ(at(image, 75, 16), kWhite);
    EXPECT_EQ(at(image, 57, 10), kWhite) << "a butt cap ends at the line's end";
    EXPECT_EQ(at(image, 57, 35), kBlue) << "a square cap reaches half the width beyond";
    EXPECT_EQ(at(image, 12, 37), "255,128,128") << "half-transparent red on white";
}

TEST(Renderer, ClipsToTheClippingPathWithinTheOuterClip) {
    const QImage image = render(readDocument(
        page("<defs><clipPath id=\"left\"><rect width=\"50\" height=\"50\"/></clipPath>"
             "<clipPath id=\"disc\"><circle cx=\"45\" cy=\"25\" r=\"15\"/></clipPath></defs>"
             "<g clip-path=\"url(#left)\"><g clip-path=\"url(#disc)\">"
             "<rect width=\"100\" height=\"50\" fill=\"lime\"/></g></g>")));
    // The disc centred at (45, 25) with radius 15 spans x 30 to 60, and the outer clip ends at x =
    // 50.
    EXPECT_EQ(at(image, 40, 25), kGreen) << "inside both clips";
    EXPECT_EQ(at(image, 55, 25), kWhite) << "inside the disc, outside the outer clip";
    EXPECT_EQ(at(image, 20, 25), kWhite) << "inside the outer clip, outside the disc";
    EXPECT_EQ(at(image, 45, 5), kWhite) << "the clipping paths themselves are not painted";
}

TEST(Renderer, HiddenLayersAndHiddenArtDrawNothing) {
    // One rectangle is hidden through its layer's style and one through its own display attribute.
    // Only the blue one at x 70 to 100 may show.
    const QImage image = render(readDocument(
        page("<g inkscape:groupmode=\"layer\" inkscape:label=\"Off\" style=\"display:none\">"
             "<rect x=\"0\" width=\"30\" height=\"50\" fill=\"red\"/></g>"
             "<g inkscape:groupmode=\"layer\" inkscape:label=\"On\">"
             "<rect x=\"35\" width=\"30\" height=\"50\" fill=\"red\" display=\"none\"/>"
             "<rect x=\"70\" width=\"30\" height=\"50\" fill=\"blue\"/></g>")));
    EXPECT_EQ(at(image, 15, 25), kWhite);
    EXPECT_EQ(at(image, 50, 25), kWhite);
    EXPECT_EQ(at(image, 85, 25), kBlue);
}

TEST(Renderer, ImagesFillTheirFrameAndAMissingLinkShowsAPlaceholder) {
    // The directory is passed to readDocument, so the relative link "linked.png" resolves inside
    // it, while "gone.png" does not exist there.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(quadrants().save(dir.filePath("linked.png")));
    const QString body =
        QString(
            "<image x=\"0\" y=\"0\" width=\"20\" height=\"20\" preserveAspectRatio=\"none\" "
            "xlink:href=\"%1\"/>"
            "<image x=\"25\" y=\"0\" width=\"20\" height=\"20\" preserveAspectRatio=\"none\" "
            "xlink:href=\"linked.png\"/>"
            "<image x=\"50\" y=\"0\" width=\"20\" height=\"20\" xlink:href=\"gone.png\"/>"
            "<image x=\"75\" y=\"0\" width=\"20\" height=\"40\" xlink:href=\"%1\" "
            "preserveAspectRatio=\"xMidYMax meet\"/>")
            .arg(fixture::pngDataUri(quadrants()));
    const QImage image = render(readDocument(page(body), dir.path()));
    // Each 20-point frame shows one quadrant in 10 points. x is in the red quadrant, x + 10 is in
    // the green one, and y = 15 is in the blue one.
    for (int x : {5, 30}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(at(image, x, 5), kRed);
        EXPECT_EQ(at(image, x + 10, 5), kGreen);
        EXPECT_EQ(at(image, x, 15), kBlue);
    }
    // x = 56 lies inside the frame of the missing picture at x 50 to 70.
    EXPECT_EQ(at(image, 56, 5), "224,224,224") << "the placeholder's face";
    // With meet, the 16-pixel square scales to 20 x 20 and xMidYMax puts it at y 20 to 40 of the
    // 20 x 40 frame. Row 10 stays empty, and x = 80 falls in the picture's left half.
    EXPECT_EQ(at(image, 80, 10), kWhite) << "a square picture met at the bottom of a tall frame";
    EXPECT_EQ(at(image, 80, 25), kRed);
    EXPECT_EQ(at(image, 80, 35), kBlue);
}

// Two red squares (0,0)-(10,10) and (20,0)-(30,10) in an envelope whose mesh leans its top
// edge 15 pt to the right; the page is 100 x 50 points.
Document leaningEnvelope() {
    fixture::Sample s;
    s.doc.artboards()[0].bounds = Rect{0, 0, 100, 50};
    s.doc.layer(s.back)->visible = false;
    s.doc.art(s.c)->hidden = true;
    s.doc.art(s.group)->selected = true;
    ArtId env = kNoArt;
    // 0 is the success code that makeEnvelope returns.
    EXPECT_EQ(s.doc.makeEnvelope(0xFFFF, 100, &env), 0);
    Mesh& mesh = s.doc.art(s.doc.art(env)->meshArt)->mesh;
    // Row 1 is the mesh's top edge. Moving both of its vertices and all their tangents by the same
    // 15 slides the top edge sideways without curving it, while the bottom row stays put.
    for (int i = 0; i <= 1; ++i) {
        MeshVertex& top = mesh.vertex(i, 1);
        top.p += QPointF(15, 0);
        for (QPointF& t : top.tangent)
            t += QPointF(15, 0);
    }
    return std::move(s.doc);
}

TEST(Renderer, EnvelopesAreDrawnBentThroughTheirMesh) {
    // Row 49 is document y = 1, barely bent, so the left square still starts near x = 0. Row 42 is
    // y = 8, close to the top, so the right square at 20 to 30 has moved most of the way toward 35
    // to 45.
    const QImage image = render(leaningEnvelope());
    // Document (x, y) is pixel (x, 50 - y). Halfway up, everything has moved 7.5 right.
    EXPECT_EQ(at(image, 12, 45), kRed) << "the left square, bent right";
    EXPECT_EQ(at(image, 1, 45), kWhite) << "where the square was before it was bent";
    EXPECT_EQ(at(image, 1, 49), kRed) << "the bottom edge stays";
    EXPECT_EQ(at(image, 38, 42), kRed) << "the right square's top, 15 right";
    EXPECT_EQ(at(image, 28, 42), kWhite);
}

// Easel's picture of a document agrees with what another program draws from Easel's SVG:
// the same places, colours, clips and bends.
TEST(Renderer, AgreesWithAViewerOfTheWrittenSvg) {
    Document doc = leaningEnvelope();
    const LayerId layer = doc.addLayer("More");
    Art frame = fixture::square(50, 5, 40, "frame");
    frame.style.fill.green = 0.5;
    frame.style.strokePaint = true;
    frame.style.stroke.blue = 1;
    frame.style.strokeWidth = 4;
    frame.style.lineJoin = 1;
    doc.addArt(doc.layer(layer)->group, frame);

    // At 144 dpi the page is 200 x 100 pixels. QSvgRenderer fills the whole device with the
    // viewBox, so the two pictures cover the same area.
    const QImage ours = renderImage(doc, outputArea(doc), 144);
    QSvgRenderer viewer(writeSvg(doc, {}));
    ASSERT_TRUE(viewer.isValid());
    QImage theirs(ours.size(), ours.format());
    // Filled white as the ground the other program draws on, so unpainted pixels compare equal.
    theirs.fill(Qt::white);
    QPainter painter(&theirs);
    painter.setRenderHint(QPainter::Antialiasing);
    viewer.render(&painter);
    painter.end();

    int differing = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QColor a = ours.pixelColor(x, y), b = theirs.pixelColor(x, y);
            // A pixel counts as differing when its channels differ by more than 96 in sum. Fewer
            // than 0.5% of the pixels may do so.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue()) >
                96)
                ++differing;
        }
    }
    // Only antialiased edges may differ.
    EXPECT_LT(differing, ours.width() * ours.height() / 200);
}

TEST(Renderer, PaintedBoundsTakeStrokesClipsAndBendsIn) {
    // In document coordinates y runs up from y = 50. The 4-wide stroke on SVG y = 10 covers y 8 to
    // 12, which is 38 to 42 up. The clip's rows 10 to 30 become 20 to 40 up. "bare" has neither
    // fill nor stroke, so it paints nothing.
    Document doc = readDocument(
        page("<path id=\"line\" d=\"M10 10H50\" stroke=\"blue\" stroke-width=\"4\"/>"
             "<defs><clipPath id=\"small\"><rect x=\"60\" y=\"10\" width=\"10\" "
             "height=\"20\"/></clipPath></defs>"
             "<g id=\"clipped\" clip-path=\"url(#small)\"><rect width=\"100\" height=\"50\" "
             "fill=\"red\"/></g>"
             "<rect id=\"bare\" width=\"10\" height=\"10\" fill=\"none\"/>"));
    auto named = [&](const QString& name) {
        const Art* art = fixture::named(doc, name);
        return art ? art->id : kNoArt;
    };
    auto expectBounds = [&](ArtId id, const Rect& expected) {
        bool empty = true;
        const Rect r = paintedBounds(doc, id, &empty);
        EXPECT_FALSE(empty);
        EXPECT_NEAR(r.x0, expected.x0, 1e-6);
        EXPECT_NEAR(r.y0, expected.y0, 1e-6);
        EXPECT_NEAR(r.x1, expected.x1, 1e-6);
        EXPECT_NEAR(r.y1, expected.y1, 1e-6);
    };
    expectBounds(named("line"), Rect{10, 38, 50, 42});  // y up from the page's bottom
    expectBounds(named("clipped"), Rect{60, 20, 70, 40});
    // Set to false first, so that only paintedBounds can make the check pass.
    bool empty = false;
    paintedBounds(doc, named("bare"), &empty);
    EXPECT_TRUE(empty) << "unpainted art";

    const Document bent = leaningEnvelope();
    ArtId envelope = kNoArt;
    // leaningEnvelope makes a single envelope, so the walk finds it.
    bent.walk([&](const Art& a) {
        if (a.type == ArtType::Envelope)
            envelope = a.id;
        return true;
    });
    const Rect r = paintedBounds(bent, envelope);
    EXPECT_NEAR(r.x0, 0, 1e-3);
    // The right square's right side at x = 30, moved 15 at the top edge, gives 45.
    EXPECT_NEAR(r.x1, 45, 1e-3) << "the right square's top, 15 right";
    EXPECT_NEAR(r.y1, 10, 1e-3);
}

TEST(Renderer, PicturesShowTheActiveArtboardAtTheirResolution) {
    Document doc =
        readDocument(page("<rect x=\"60\" y=\"10\" width=\"10\" height=\"10\" fill=\"red\"/>"));
    // The second artboard is the right half of the page. Index 1 makes it the active one, so
    // outputArea starts at x = 50.
    doc.addArtboard("Right", Rect{50, 0, 100, 50});
    doc.setActiveArtboard(1);
    const Rect area = outputArea(doc);
    EXPECT_EQ(area.x0, 50);
    // 50 points at 300 / 72 pixels per point is 208.33, which gives 208 pixels.
    EXPECT_EQ(pictureSize(area, 300), QSize(208, 208));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    // 144 dpi turns the artboard's 50 points into 100 pixels, 2 pixels per point.
    ASSERT_TRUE(writePngFile(doc, area, 144, dir.filePath("out.png"), &error))
        << error.toStdString();
    const QImage png(dir.filePath("out.png"));
    ASSERT_EQ(png.size(), QSize(100, 100));
    // (60,10)-(70,20) of the page is (20,20)-(40,40) of the artboard's picture at 2x.
    EXPECT_EQ(at(png, 30, 30), kRed);
    // Where nothing is painted the picture is transparent, unless it is given a ground.
    EXPECT_EQ(png.pixelColor(10, 30).alpha(), 0);
    ASSERT_TRUE(writePngFile(doc, area, 144, dir.filePath("white.png"), &error, Qt::white))
        << error.toStdString();
    EXPECT_EQ(at(QImage(dir.filePath("white.png")), 10, 30), kWhite);

    ASSERT_TRUE(writePdfFile(doc, area, dir.filePath("out.pdf"), &error)) << error.toStdString();
    QFile pdf(dir.filePath("out.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // The 11 characters of "/MediaBox [" are skipped, and the text up to "]" is read as four
    // numbers. The last two give the page's width and height.
    const int box = bytes.indexOf("/MediaBox [");
    ASSERT_GE(box, 0);
    const QList<QByteArray> corners =
        bytes.mid(box + 11, bytes.indexOf(']', box) - box - 11).simplified().split(' ');
    ASSERT_EQ(corners.size(), 4);
    for (const QByteArray& number : corners.mid(2))
        EXPECT_NEAR(number.toDouble(), 50, 1e-6) << "one page, the artboard's size";

    // The folder does not exist, so the write fails, and the error names the file it could not
    // write.
    EXPECT_FALSE(writePngFile(doc, area, 72, dir.filePath("no/such/folder/out.png"), &error));
    EXPECT_TRUE(error.contains("out.png")) << error.toStdString();
}

}  // namespace
}  // namespace easel
