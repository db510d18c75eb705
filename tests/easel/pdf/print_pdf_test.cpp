#include "print_pdf.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "read_document.h"

namespace easel {
namespace {

using fixture::readDocument;

// A page 200 x 100 pt: a red square's worth of art at (50, 20)-(90, 50) (SVG's y down, so
// (50, 50)-(90, 80) in the document), and a layer of blue guides marked non-printing.
constexpr char kDrawing[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    xmlns:easel="urn:quillmoor:easel" width="200pt" height="100pt" viewBox="0 0 200 100">
  <g inkscape:groupmode="layer" inkscape:label="Art">
    <rect x="50" y="20" width="40" height="30" fill="#ff0000"/>
  </g>
  <g inkscape:groupmode="layer" inkscape:label="Guides" easel:print="no">
    <rect x="0" y="0" width="200" height="100" fill="#0000ff"/>
  </g>
</svg>
)svg";

// Ghostscript's picture of the page at `dpi`, unsmoothed: a pixel is painted or not.
QImage rendered(const QString& pdf, int dpi) {
    QProcess gs;
    gs.start("gs", {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=png16m",
                    QString("-r%1").arg(dpi), "-sOutputFile=" + pdf + ".png", pdf});
    if (!gs.waitForFinished(60000)) {
        gs.kill();
        gs.waitForFinished(5000);
    }
    EXPECT_EQ(gs.exitCode(), 0) << gs.readAllStandardError().toStdString();
    return QImage(pdf + ".png");
}

// Qt's own page is whole points and its drawing was stretched to fill it. An area of odd
// size and place must come out exact: the page to the thousandth of a point, the art moved
// onto it and never scaled.
TEST(PrintPdf, PageIsTheAreaExactlyWithTheArtUnscaled) {
    const Document doc = readDocument(kDrawing);
    const Rect area{10.25, 20.5, 110.6, 90.85};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("page.pdf");
    QString error;
    ASSERT_TRUE(writePdfFile(doc, area, file, &error)) << error.toStdString();

    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    const QRegularExpression media(R"(/MediaBox\s*\[\s*0\s+0\s+100\.35\s+70\.35\s*\])");
    EXPECT_TRUE(QString::fromLatin1(bytes).contains(media)) << "the page is not rounded";
    EXPECT_FALSE(bytes.contains("/TrimBox")) << "no boxes without a label";

    constexpr int kDpi = 576;
    const double scale = kDpi / 72.0;
    const QImage image = rendered(file, kDpi);
    ASSERT_FALSE(image.isNull());
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    bool blue = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            blue = blue || (qBlue(p) > 200 && qRed(p) < 50);
            if (qRed(p) > 200 && qGreen(p) < 50) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
        }
    }
    EXPECT_FALSE(blue) << "the non-printing layer shows";
    ASSERT_GE(x1, 0) << "no art";
    // In the page's points, y down from its top: the art at (50 - 10.25, 90.85 - 80).
    EXPECT_NEAR(x0 / scale, 39.75, 0.2);
    EXPECT_NEAR(x1 / scale, 79.75, 0.2);
    EXPECT_NEAR(y0 / scale, 10.85, 0.2);
    EXPECT_NEAR(y1 / scale, 40.85, 0.2);
}

}  // namespace
}  // namespace easel
