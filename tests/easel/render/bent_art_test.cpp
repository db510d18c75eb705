// Bending what is not a plain path: text bends as outlines while the envelope keeps the live
// text; images, gradients and kept art bend as pictures through the same mesh, in the PNG and
// in the SVG written.

#include <gtest/gtest.h>

#include <QImage>

#include "fixture.h"
#include "read_document.h"
#include "renderer.h"
#include "svg.h"

namespace easel {
namespace {

// A label of text, a photo and a gradient.
QByteArray labelSvg() {
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(QColor(0, 160, 0));
    return QString(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" "
               "viewBox=\"0 0 200 100\">"
               "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#f00\"/>"
               "<stop offset=\"1\" stop-color=\"#00f\"/></linearGradient>"
               "<rect width=\"100\" height=\"100\" fill=\"url(#g)\"/>"
               "<image x=\"100\" width=\"100\" height=\"100\" preserveAspectRatio=\"none\" "
               "href=\"%1\"/>"
               "<text id=\"words\" x=\"10\" y=\"60\" font-size=\"30\">Label</text></svg>")
        .arg(fixture::pngDataUri(photo))
        .toUtf8();
}

// The label in an envelope whose top edge is pushed right by `shift` points (a shear).
struct Bent {
    Document doc;
    ArtId envelope = kNoArt;

    explicit Bent(double shift) : doc(fixture::readDocument(labelSvg(), {}, nullptr, "label.svg")) {
        doc.walk([&](const Art& a) {
            if (a.parent == doc.layers().front().group)
                doc.art(a.id)->selected = true;
            return true;
        });
        EXPECT_EQ(doc.makeEnvelope(0, 50, &envelope), plugin::host::kNoError);
        Mesh& mesh = doc.art(doc.art(envelope)->meshArt)->mesh;
        for (int i = 0; i <= mesh.columns(); ++i) {
            MeshVertex& v = mesh.vertex(i, mesh.rows());
            v.p.rx() += shift;
            for (QPointF& t : v.tangent)
                t.rx() += shift;
        }
    }
};

TEST(BentArt, TextBendsAsOutlinesAndComesBackAsText) {
    Bent bent(40);
    const QByteArray written = writeSvg(bent.doc, {});
    // The bent display holds no live text (it is outlines); the stored contents do.
    const int contents = written.indexOf("easel:contents");
    ASSERT_GT(contents, 0);
    EXPECT_FALSE(written.left(contents).contains("<text")) << written.left(contents).toStdString();
    EXPECT_TRUE(written.mid(contents).contains("<text"));
    // Images and gradients bend as pictures, clipped to their bent outline.
    EXPECT_TRUE(written.left(contents).contains("<image"));
    EXPECT_TRUE(written.left(contents).contains("clip-path"));

    Document reopened;
    QString error;
    ASSERT_TRUE(readSvg(written, "bent.svg", {}, &reopened, &error)) << error.toStdString();
    ArtId envelope = kNoArt;
    reopened.walk([&](const Art& a) {
        if (a.type == ArtType::Envelope)
            envelope = a.id;
        return true;
    });
    ASSERT_NE(envelope, kNoArt);
    ASSERT_EQ(reopened.releaseEnvelope(envelope), plugin::host::kNoError);
    bool text = false;
    reopened.walk([&](const Art& a) {
        text = text || (a.text && a.source.contains("Label"));
        return true;
    });
    EXPECT_TRUE(text);
}

TEST(BentArt, PicturesFollowTheMesh) {
    // Sheared by 40 pt at the top: the photo's top edge moves right, so the area just right
    // of the photo's flat corner turns green only when it is bent.
    Bent flat(0), bent(40);
    const Rect area{-10, -10, 200, 85};
    const QImage before = renderImage(flat.doc, area, 72);
    const QImage after = renderImage(bent.doc, area, 72);
    // Top right of the flat photo (x = 150 pt + a little, near the top at y = 70 pt).
    const int x = 150 + 10 + 20, y = 85 - 72;
    EXPECT_EQ(QColor(before.pixel(x, y)), QColor(Qt::white));
    const QColor green(after.pixel(x, y));
    EXPECT_GT(green.green(), 120);
    EXPECT_LT(green.red(), 60);
}

}  // namespace
}  // namespace easel
