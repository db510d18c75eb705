// The press's PDF through the real `easel` program: --color cmyk, --icc and --pdfx, read back
// with qpdf's library (every object), its checker and Ghostscript's separations.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "easel_program.h"
#include "pdf_plates.h"

namespace tessaly::e2e {
namespace {

const QString kGhostscriptProfiles = QStringLiteral("/usr/share/color/icc/ghostscript/");

// A half-transparent picture, so that it has a soft mask to keep.
QString translucentPng() {
    QImage image(64, 32, QImage::Format_ARGB32);
    image.fill(QColor(200, 50, 50, 128));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y, Qt::transparent);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(png.toBase64());
}

// Everything Easel draws with colour: flat fills, a gradient, a translucent picture, a
// translucent group, and #000000 text and lines on a pale ground reaching into the bleed.
QByteArray drawing() {
    return QString(R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:xlink="http://www.w3.org/1999/xlink"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    width="120mm" height="60mm" viewBox="0 0 120 60">
  <defs>
    <linearGradient id="warm"><stop offset="0" stop-color="#e76f51"/>
      <stop offset="1" stop-color="#2a9d8f"/></linearGradient>
  </defs>
  <g inkscape:groupmode="layer" inkscape:label="Art">
    <rect x="-3" y="-3" width="126" height="66" fill="#fff3b0"/>
    <rect x="5" y="5" width="50" height="15" fill="url(#warm)"/>
    <image x="70" y="5" width="40" height="20" xlink:href="%1"/>
    <g opacity="0.5"><circle cx="100" cy="45" r="8" fill="#264653"/></g>
    <text x="8" y="48" font-family="DejaVu Sans" font-size="18" fill="#000000">BLACK</text>
    <path d="M 8 54 L 80 54" stroke="#000000" stroke-width="1.5" fill="none"/>
  </g>
</svg>
)svg")
        .arg(translucentPng())
        .toUtf8();
}

QByteArray fileBytes(const QString& name) {
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

std::string streamData(QPDFObjectHandle stream) {
    const std::shared_ptr<Buffer> b = stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

// Where any object of the file still names RGB: its dictionary or array, or a content stream's
// colour space or RGB colour operators.
std::vector<std::string> rgbLeft(QPDF& pdf) {
    std::vector<std::string> found;
    for (QPDFObjectHandle& o : pdf.getAllObjects()) {
        const std::string where = o.getObjGen().unparse(' ');
        const std::string text = o.isStream() ? o.getDict().unparse() : o.unparse();
        for (const char* name : {"/DeviceRGB", "/CalRGB"})
            if (text.find(name) != std::string::npos)
                found.push_back(where + " names " + name);
        QPDFObjectHandle d = o.isStream() ? o.getDict() : o;
        // Page contents have neither type nor subtype.
        const bool contents = o.isStream() && ((!d.hasKey("/Subtype") && !d.hasKey("/Type")) ||
                                               d.getKey("/Subtype").isNameAndEquals("/Form"));
        if (contents) {
            std::istringstream in(streamData(o));
            for (std::string t; in >> t;)
                if (t == "rg" || t == "RG" || t == "/DeviceRGB")
                    found.push_back(where + "'s content has " + t);
        }
    }
    return found;
}

struct ColourCase {
    const char* name;
    QStringList options;
    const char* profile;  // the file the output intent must carry ("@/": the test's folder)
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

class EaselCmyk : public EaselProgram, public ::testing::WithParamInterface<ColourCase> {
protected:
    EaselRun job(const QString& output, const QStringList& more) {
        writeFile("label.svg", drawing());
        return run(QStringList{"--batch", path("label.svg"), "--artboard", "--top", "80mm",
                               "--bottom", "60mm", "--cut-line", "--bleed", "3mm", "--output",
                               path(output)} +
                   more);
    }
};

// No RGB is left anywhere, every picture is CMYK with its soft mask kept, and the output intent
// carries the profile the colours were converted through.
TEST_P(EaselCmyk, NoRgbLeftAndTheOutputIntentCarriesTheProfile) {
    const ColourCase& c = GetParam();
    // The shop's own: Ghostscript's profile under another creator's name, so that it is not the
    // default's file.
    QByteArray own = fileBytes(kGhostscriptProfiles + "default_cmyk.icc");
    own.replace(80, 4, "Shop");
    writeFile("shop.icc", own);
    QStringList options = c.options;
    options.replaceInStrings("@", dir.path());
    const EaselRun r = job("out.pdf", options);
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    QProcess check;
    check.start("qpdf", {"--check", path("out.pdf")});
    ASSERT_TRUE(check.waitForFinished(60000)) << check.errorString().toStdString();
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

    QPDF pdf;
    pdf.processFile(path("out.pdf").toStdString().c_str());
    for (const std::string& left : rgbLeft(pdf))
        ADD_FAILURE() << left;

    int pictures = 0, masked = 0;
    for (QPDFObjectHandle& o : pdf.getAllObjects()) {
        if (!o.isStream() || !o.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
            continue;
        QPDFObjectHandle d = o.getDict();
        if (d.getKey("/ColorSpace").isNameAndEquals("/DeviceGray") ||
            d.getKey("/ImageMask").isBool())
            continue;  // a soft mask, a stencil
        ++pictures;
        EXPECT_TRUE(d.getKey("/ColorSpace").isNameAndEquals("/DeviceCMYK"))
            << d.getKey("/ColorSpace").unparse();
        masked += d.getKey("/SMask").isStream();
    }
    EXPECT_GT(pictures, 0);
    EXPECT_GT(masked, 0) << "the translucent picture keeps its soft mask";

    QPDFObjectHandle intents = pdf.getRoot().getKey("/OutputIntents");
    ASSERT_TRUE(intents.isArray() && intents.getArrayNItems() == 1) << intents.unparse();
    QPDFObjectHandle intent = intents.getArrayItem(0);
    EXPECT_TRUE(intent.getKey("/S").isNameAndEquals("/GTS_PDFX"));
    EXPECT_FALSE(intent.getKey("/OutputConditionIdentifier").getUTF8Value().empty());
    QPDFObjectHandle profile = intent.getKey("/DestOutputProfile");
    ASSERT_TRUE(profile.isStream());
    EXPECT_EQ(profile.getDict().getKey("/N").getIntValue(), 4);
    const QByteArray expected = fileBytes(QString(c.profile).replace("@", dir.path()));
    EXPECT_TRUE(streamData(profile) == expected.toStdString())
        << "the profile is not " << c.profile;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EaselCmyk,
    ::testing::Values(
        ColourCase{
            "cmyk", {"--color", "cmyk"}, "/usr/share/color/icc/ghostscript/default_cmyk.icc"},
        ColourCase{"shops_own_profile", {"--icc", "@/shop.icc"}, "@/shop.icc"},
        ColourCase{"pdfx", {"--pdfx"}, "/usr/share/color/icc/ghostscript/default_cmyk.icc"}),
    tessaly::test::caseName);

class EaselCmykPlates : public EaselCmyk {};

// #000000 text and lines print in black ink alone: wherever the black plate is full, cyan,
// magenta and yellow hold nothing. The ground around them is converted (it has yellow), and the
// cut line is still a plate of its own.
TEST_F(EaselCmykPlates, BlackArtIsBlackInkAlone) {
    const EaselRun r = job("out.pdf", {"--color", "cmyk"});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QString why;
    ASSERT_TRUE(separate(path("out.pdf"), path("plates"), 300, &why)) << why.toStdString();
    std::map<QString, Plate> plates;
    for (const char* name : {"Cyan", "Magenta", "Yellow", "Black", "CutContour"}) {
        const std::optional<Plate> p =
            readPlate(QDir(path("plates")).filePath(QString("plate(%1).tif").arg(name)));
        ASSERT_TRUE(p) << "no plate " << name;
        plates[name] = *p;
    }
    const Plate& k = plates["Black"];
    size_t black = 0, rich = 0, yellow = 0;
    for (size_t i = 0; i < k.ink.size(); ++i) {
        yellow += plates["Yellow"].ink[i] > 0;
        if (k.ink[i] < 250)
            continue;
        ++black;
        rich += plates["Cyan"].ink[i] > 0 || plates["Magenta"].ink[i] > 0 ||
                plates["Yellow"].ink[i] > 0;
    }
    // BLACK at 18 mm is far more than this at 300 dpi.
    EXPECT_GT(black, 20000u) << "the black text is not on the black plate";
    EXPECT_EQ(rich, 0u) << "pixels of four-colour black";
    EXPECT_GT(yellow, k.ink.size() / 2) << "the pale yellow ground";
    EXPECT_GT(std::count_if(plates["CutContour"].ink.begin(), plates["CutContour"].ink.end(),
                            [](uint8_t v) { return v > 128; }),
              1000)
        << "the cut line";
}

// Art left flat beside a bent label keeps Qt's gradients as shadings: they are converted too,
// their colour functions sampled through the profile.
TEST_F(EaselCmykPlates, FlatGradientsBesideTheLabelAreConverted) {
    writeFile("flat.svg", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="120mm"
    height="60mm" viewBox="0 0 120 60">
  <defs>
    <linearGradient id="warm"><stop offset="0" stop-color="#000000"/>
      <stop offset="0.5" stop-color="#e76f51"/>
      <stop offset="1" stop-color="#2a9d8f" stop-opacity="0.5"/></linearGradient>
    <radialGradient id="round"><stop offset="0" stop-color="#ffffff"/>
      <stop offset="1" stop-color="#264653"/></radialGradient>
  </defs>
  <rect x="5" y="35" width="50" height="15" fill="url(#warm)"/>
  <circle cx="90" cy="45" r="10" fill="url(#round)"/>
  <rect id="box" x="5" y="5" width="50" height="15" fill="#e9c46a"/>
</svg>
)svg");
    const EaselRun r = run({"--batch", path("flat.svg"), "--select", "box", "--top", "80mm",
                            "--bottom", "60mm", "--color", "cmyk", "--output", path("out.pdf")});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QPDF pdf;
    pdf.processFile(path("out.pdf").toStdString().c_str());
    for (const std::string& left : rgbLeft(pdf))
        ADD_FAILURE() << left;
    int shadings = 0;
    for (QPDFObjectHandle& o : pdf.getAllObjects()) {
        QPDFObjectHandle d = o.isStream() ? o.getDict() : o;
        if (!d.isDictionary() || !d.hasKey("/ShadingType") ||
            !d.getKey("/ColorSpace").isNameAndEquals("/DeviceCMYK"))
            continue;
        ++shadings;
        EXPECT_EQ(d.getKey("/Function").getDict().getKey("/Range").getArrayNItems(), 8)
            << "four inks from the function";
    }
    EXPECT_EQ(shadings, 2) << "the linear and the radial gradient";
}

// PDF/X-4's marks, as a checker of the standard looks for them: the version, the Info keys,
// XMP with the PDF/X identification and the document's ids, the boxes, no encryption.
TEST_F(EaselCmykPlates, PdfXCarriesTheMarksOfPdfX4) {
    const EaselRun r = job("out.pdf", {"--pdfx"});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(fileBytes(path("out.pdf")).startsWith("%PDF-1.6"));

    QPDF pdf;
    pdf.processFile(path("out.pdf").toStdString().c_str());
    EXPECT_FALSE(pdf.isEncrypted());
    EXPECT_FALSE(pdf.getTrailer().hasKey("/Encrypt"));
    EXPECT_TRUE(pdf.getTrailer().getKey("/ID").isArray());
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    EXPECT_EQ(info.getKey("/GTS_PDFXVersion").getUTF8Value(), "PDF/X-4");
    EXPECT_TRUE(info.getKey("/Trapped").isNameAndEquals("/False"));
    EXPECT_TRUE(info.getKey("/CreationDate").isString());
    EXPECT_TRUE(info.getKey("/ModDate").isString());
    EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "out");

    QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
    ASSERT_TRUE(metadata.isStream());
    EXPECT_TRUE(metadata.getDict().getKey("/Subtype").isNameAndEquals("/XML"));
    const std::string xmp = streamData(metadata);
    for (const char* entry :
         {"<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>",
          "<xmpMM:DocumentID>uuid:", "<xmpMM:VersionID>", "<xmpMM:RenditionClass>default<",
          "<pdf:Trapped>False<", "<xmp:CreateDate>", "<xmp:ModifyDate>", ">out</rdf:li>"})
        EXPECT_NE(xmp.find(entry), std::string::npos) << entry << " not in\n" << xmp;

    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    QPDFObjectHandle page = pages.front().getObjectHandle();
    for (const char* box : {"/MediaBox", "/TrimBox", "/BleedBox"})
        EXPECT_TRUE(page.getKey(box).isRectangle()) << box;
    // Text is outlined: no font to embed.
    for (QPDFObjectHandle& o : pdf.getAllObjects())
        EXPECT_FALSE(o.isDictionary() && o.getKey("/Type").isNameAndEquals("/Font")) << o.unparse();
    QPDFObjectHandle layers = pdf.getRoot().getKey("/OCProperties").getKey("/D");
    EXPECT_TRUE(layers.getKey("/Name").isString()) << "the layer configuration has a name";
}

}  // namespace
}  // namespace tessaly::e2e
