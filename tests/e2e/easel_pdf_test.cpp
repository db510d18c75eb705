// The print-ready PDF through the real `easel` program, read back as a print shop's tools read
// it: the page, its boxes and the cut line's path and colour with qpdf's library, the plates
// with Ghostscript's separations. Geometry is checked against a cone worked out from first
// principles (tests/support/reference_cone.h).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "document.h"
#include "easel_program.h"
#include "pdf_plates.h"
#include "reference_cone.h"
#include "svg.h"

namespace tessaly::e2e {
namespace {

using tessaly::test::Fit;
using tessaly::test::ReferenceSector;

constexpr double kMm = 72 / 25.4;
constexpr double kBleed = 3 * kMm;

// An artboard W x H mm whose background reaches 3 mm beyond it all round.
QByteArray drawing(double w, double h) {
    return QString(R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
    width="%1mm" height="%2mm" viewBox="0 0 %1 %2">
  <sodipodi:namedview inkscape:document-units="mm"/>
  <g inkscape:groupmode="layer" inkscape:label="Art">
    <rect x="-3" y="-3" width="%3" height="%4" fill="#2a9d8f"/>
    <circle cx="%5" cy="%6" r="%7" fill="#e76f51"/>
  </g>
</svg>
)svg")
        .arg(w)
        .arg(h)
        .arg(w + 6)
        .arg(h + 6)
        .arg(w / 2)
        .arg(h / 2)
        .arg(h / 4)
        .toUtf8();
}

QPDFObjectHandle::Rectangle box(QPDFPageObjectHelper& page, const char* key) {
    return page.getObjectHandle().getKey(key).getArrayAsRectangle();
}

// The reference sector's extent, from its outline sampled finely.
easel::Rect extentOf(const ReferenceSector& s) {
    easel::Rect r{1e300, 1e300, -1e300, -1e300};
    const int steps = 200000;
    for (double radius : {s.inner, s.outer}) {
        for (int k = 0; k <= steps; ++k) {
            const double a = -s.angle / 2 + s.angle * k / steps;
            const double x = s.apexX + radius * std::sin(a);
            const double y = s.apexY + radius * std::cos(a) * (s.downward ? -1 : 1);
            r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x), std::max(r.y1, y)};
        }
    }
    return r;
}

struct Point {
    double x, y;
};

// The circle through three points: its centre and radius.
void circleThrough(const Point& a, const Point& b, const Point& c, Point* centre, double* radius) {
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    auto sq = [](const Point& p) { return p.x * p.x + p.y * p.y; };
    centre->x = (sq(a) * (b.y - c.y) + sq(b) * (c.y - a.y) + sq(c) * (a.y - b.y)) / d;
    centre->y = (sq(a) * (c.x - b.x) + sq(b) * (a.x - c.x) + sq(c) * (b.x - a.x)) / d;
    *radius = std::hypot(a.x - centre->x, a.y - centre->y);
}

// What the marked content of the cut line holds, read from the page's content stream.
struct CutLine {
    std::string group;        // the /OC property's name
    std::string colourSpace;  // the stroking colour space's name
    std::string state;        // the graphics state's name
    std::vector<double> tint;
    // The path's segments: each curve's four points; a straight side's controls lie on it.
    std::vector<std::vector<Point>> curves;
    bool stroked = false;
};

// Reads the first "/OC /name BDC ... EMC" section; the path operators are the ones Easel
// writes (m, l, c, h, S).
CutLine readCutLine(const std::string& content) {
    CutLine cut;
    std::vector<std::string> operands;
    bool inside = false;
    Point current{0, 0};
    std::istringstream in(content);
    for (std::string t; in >> t;) {
        const bool op = !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) != 0);
        if (!op) {
            operands.push_back(t);
            continue;
        }
        auto num = [&](size_t k) { return std::stod(operands.at(k)); };
        if (t == "BDC" && operands.size() == 2 && operands[0] == "/OC" && cut.group.empty()) {
            inside = true;
            cut.group = operands[1];
        } else if (t == "EMC" && inside) {
            break;
        } else if (inside && t == "CS") {
            cut.colourSpace = operands.at(0);
        } else if (inside && t == "gs") {
            cut.state = operands.at(0);
        } else if (inside && t == "SCN") {
            for (size_t k = 0; k < operands.size(); ++k)
                cut.tint.push_back(num(k));
        } else if (inside && t == "m") {
            current = {num(0), num(1)};
        } else if (inside && t == "l") {
            const Point p{num(0), num(1)};
            cut.curves.push_back({current, current, p, p});
            current = p;
        } else if (inside && t == "c") {
            const Point p{num(4), num(5)};
            cut.curves.push_back({current, {num(0), num(1)}, {num(2), num(3)}, p});
            current = p;
        } else if (inside && t == "S") {
            cut.stroked = true;
        }
        operands.clear();
    }
    return cut;
}

bool straight(const std::vector<Point>& c) {
    auto off = [&](const Point& p) {
        const double dx = c[3].x - c[0].x, dy = c[3].y - c[0].y;
        return std::fabs((p.x - c[0].x) * dy - (p.y - c[0].y) * dx) / std::hypot(dx, dy);
    };
    return off(c[1]) < 1e-3 && off(c[2]) < 1e-3;
}

// The cut line's marked content is the layer CutContour, stroked in full tint of a Separation
// named CutContour with a 100% magenta alternate, overprinting.
void expectSpotColourLayer(QPDF& pdf, QPDFPageObjectHelper& page, const CutLine& cut) {
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    QPDFObjectHandle group = resources.getKey("/Properties").getKey(cut.group);
    EXPECT_EQ(group.getKey("/Type").getName(), "/OCG");
    EXPECT_EQ(group.getKey("/Name").getUTF8Value(), "CutContour");
    bool listed = false;
    for (QPDFObjectHandle& g : pdf.getRoot().getKey("/OCProperties").getKey("/OCGs").aitems())
        listed = listed || g.getObjGen() == group.getObjGen();
    EXPECT_TRUE(listed) << "the layer is one of the document's";

    QPDFObjectHandle space = resources.getKey("/ColorSpace").getKey(cut.colourSpace);
    ASSERT_TRUE(space.isArray());
    EXPECT_EQ(space.getArrayItem(0).getName(), "/Separation");
    EXPECT_EQ(space.getArrayItem(1).getName(), "/CutContour");
    EXPECT_EQ(space.getArrayItem(2).getName(), "/DeviceCMYK");
    std::vector<double> full;
    for (QPDFObjectHandle& v : space.getArrayItem(3).getKey("/C1").aitems())
        full.push_back(v.getNumericValue());
    EXPECT_EQ(full, (std::vector<double>{0, 1, 0, 0})) << "100% magenta as the alternate";
    EXPECT_EQ(cut.tint, std::vector<double>{1});
    QPDFObjectHandle state = resources.getKey("/ExtGState").getKey(cut.state);
    EXPECT_TRUE(state.getKey("/OP").getBoolValue());
    EXPECT_TRUE(state.getKey("/op").getBoolValue());
    EXPECT_EQ(state.getKey("/OPM").getIntValue(), 1);
}

// The ends of the arc pieces, one list for each run of them between straight sides.
std::vector<std::vector<Point>> arcRuns(const CutLine& cut) {
    std::vector<std::vector<Point>> arcs(1);
    for (const auto& curve : cut.curves) {
        if (straight(curve)) {
            if (!arcs.back().empty())
                arcs.emplace_back();
            continue;
        }
        if (arcs.back().empty())
            arcs.back().push_back(curve[0]);
        arcs.back().push_back(curve[3]);
    }
    if (arcs.back().empty())
        arcs.pop_back();
    return arcs;
}

struct PdfCase {
    const char* name;
    double top, bottom;    // mm
    double width, height;  // the artboard, mm
    const char* align;
    Fit fit;
};

void PrintTo(const PdfCase& c, std::ostream* os) {
    *os << c.name;
}

class EaselPdf : public EaselProgram, public ::testing::WithParamInterface<PdfCase> {};

// The page is the bleed box; the trim box is the sector's extent; the cut line is one closed
// path of two concentric arcs and two straight sides in the spot colour CutContour,
// overprinting, in a layer named CutContour.
TEST_P(EaselPdf, PageBoxesAndCutLineAreExact) {
    const PdfCase& c = GetParam();
    writeFile("label.svg", drawing(c.width, c.height));
    const EaselRun r =
        run({"--batch", path("label.svg"), "--artboard", "--top", QString("%1mm").arg(c.top),
             "--bottom", QString("%1mm").arg(c.bottom), "--align", c.align, "--cut-line", "--bleed",
             "3mm", "--output", path("out.pdf")});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    easel::Document input;
    QString error;
    ASSERT_TRUE(easel::readSvgFile(path("label.svg"), &input, &error)) << error.toStdString();
    const easel::Rect R = input.artboards().at(0).bounds;
    const ReferenceSector ref =
        test::referenceSector(c.top * kMm, c.bottom * kMm, c.fit, R.x0, R.y0, R.x1, R.y1);
    const easel::Rect extent = extentOf(ref);

    // qpdf's own check: every object parses, every stream decodes.
    QProcess check;
    check.start("qpdf", {"--check", path("out.pdf")});
    ASSERT_TRUE(check.waitForFinished(60000)) << check.errorString().toStdString();
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString()
                                   << check.readAllStandardError().toStdString();

    QPDF pdf;
    pdf.processFile(path("out.pdf").toStdString().c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    QPDFPageObjectHelper& page = pages.front();
    const auto media = box(page, "/MediaBox");
    EXPECT_NEAR(media.llx, 0, 1e-3);
    EXPECT_NEAR(media.lly, 0, 1e-3);
    EXPECT_NEAR(media.urx, extent.width() + 2 * kBleed, 1e-3) << "the page is not rounded";
    EXPECT_NEAR(media.ury, extent.height() + 2 * kBleed, 1e-3);
    const auto trim = box(page, "/TrimBox");
    const auto bleed = box(page, "/BleedBox");
    EXPECT_NEAR(trim.llx, kBleed, 0.01);
    EXPECT_NEAR(trim.lly, kBleed, 0.01);
    EXPECT_NEAR(trim.urx - trim.llx, extent.width(), 0.01);
    EXPECT_NEAR(trim.ury - trim.lly, extent.height(), 0.01);
    EXPECT_NEAR(bleed.llx, trim.llx - kBleed, 0.01);
    EXPECT_NEAR(bleed.lly, trim.lly - kBleed, 0.01);
    EXPECT_NEAR(bleed.urx, trim.urx + kBleed, 0.01);
    EXPECT_NEAR(bleed.ury, trim.ury + kBleed, 0.01);

    std::string content;
    Pl_String sink("contents", nullptr, content);
    page.pipeContents(&sink);
    const CutLine cut = readCutLine(content);
    ASSERT_FALSE(cut.group.empty()) << "no optional content section";
    expectSpotColourLayer(pdf, page, cut);

    // Two runs of arc pieces between two straight sides, back where it began.
    ASSERT_TRUE(cut.stroked);
    ASSERT_GE(cut.curves.size(), 4u);
    const Point start = cut.curves.front()[0], end = cut.curves.back()[3];
    EXPECT_NEAR(std::hypot(start.x - end.x, start.y - end.y), 0, 1e-6) << "one closed path";
    const std::vector<std::vector<Point>> arcs = arcRuns(cut);
    ASSERT_EQ(arcs.size(), 2u) << "two arcs";
    Point centre[2];
    double radius[2];
    for (int k = 0; k < 2; ++k) {
        const std::vector<Point>& a = arcs[k];
        ASSERT_GE(a.size(), 3u);
        circleThrough(a.front(), a[a.size() / 2], a.back(), &centre[k], &radius[k]);
        for (const Point& p : a)
            EXPECT_NEAR(std::hypot(p.x - centre[k].x, p.y - centre[k].y), radius[k], 0.01);
    }
    EXPECT_NEAR(std::hypot(centre[0].x - centre[1].x, centre[0].y - centre[1].y), 0, 0.01)
        << "the arcs are concentric";
    EXPECT_NEAR(std::max(radius[0], radius[1]), ref.outer, 0.05);
    EXPECT_NEAR(std::min(radius[0], radius[1]), ref.inner, 0.05);
    const int outer = radius[0] > radius[1] ? 0 : 1;
    const Point a = arcs[outer].front(), b = arcs[outer].back();
    const Point o = centre[outer];
    const double angle =
        std::fabs(std::atan2((a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x),
                             (a.x - o.x) * (b.x - o.x) + (a.y - o.y) * (b.y - o.y)));
    EXPECT_NEAR(angle * ref.outer, ref.angle * ref.outer, 0.05) << "the angle, along the rim";
    // Where the page puts the apex: the trim box is the sector's extent.
    EXPECT_NEAR(o.x - trim.llx, ref.apexX - extent.x0, 0.05);
    EXPECT_NEAR(o.y - trim.lly, ref.apexY - extent.y0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EaselPdf,
    ::testing::Values(PdfCase{"espresso_cup_20mm", 20, 16, 55, 25, "top", Fit::Top},
                      PdfCase{"cup_80mm", 80, 60, 120, 60, "middle", Fit::Middle},
                      PdfCase{"bowl_widening_downward", 60, 90, 150, 50, "bottom", Fit::Bottom},
                      PdfCase{"bucket_300mm", 300, 220, 800, 200, "top", Fit::Top}),
    tessaly::test::caseName);

class EaselPdfPlates : public EaselProgram {};

// The README's workflow as a RIP sees it: the cut line is a plate of its own, and the process
// plates under it are what they are without it (it overprints, knocking nothing out).
TEST_F(EaselPdfPlates, CutContourIsAPlateOfItsOwnOverTheProcessPlates) {
    writeFile("label.svg", drawing(120, 60));
    const QStringList job = {"--batch", path("label.svg"), "--artboard", "--top",
                             "80mm",    "--bottom",        "60mm",       "--bleed",
                             "3mm",     "--output"};
    const EaselRun withCut = run(job + QStringList{path("cut.pdf"), "--cut-line"});
    ASSERT_TRUE(withCut.finished);
    ASSERT_EQ(withCut.exitCode, 0) << withCut.err.toStdString();
    const EaselRun without = run(job + QStringList{path("plain.pdf")});
    ASSERT_EQ(without.exitCode, 0) << without.err.toStdString();
    constexpr int kDpi = 600;
    QString why;
    ASSERT_TRUE(separate(path("cut.pdf"), path("cut"), kDpi, &why)) << why.toStdString();
    ASSERT_TRUE(separate(path("plain.pdf"), path("plain"), kDpi, &why)) << why.toStdString();

    for (const char* process : {"Cyan", "Magenta", "Yellow", "Black"}) {
        const QString name = QString("plate(%1).tif").arg(process);
        const std::optional<Plate> a = readPlate(QDir(path("cut")).filePath(name));
        const std::optional<Plate> b = readPlate(QDir(path("plain")).filePath(name));
        ASSERT_TRUE(a && b) << process;
        EXPECT_TRUE(*a == *b) << process << " changes under the cut line";
    }
    EXPECT_FALSE(QFile::exists(QDir(path("plain")).filePath("plate(CutContour).tif")));
    const std::optional<Plate> cut = readPlate(QDir(path("cut")).filePath("plate(CutContour).tif"));
    ASSERT_TRUE(cut) << "no CutContour plate";

    // Its ink lies on the sector's outline, and all along it.
    easel::Document input;
    QString error;
    ASSERT_TRUE(easel::readSvgFile(path("label.svg"), &input, &error)) << error.toStdString();
    const easel::Rect R = input.artboards().at(0).bounds;
    const ReferenceSector ref =
        test::referenceSector(80 * kMm, 60 * kMm, Fit::Top, R.x0, R.y0, R.x1, R.y1);
    const easel::Rect extent = extentOf(ref);
    const double scale = kDpi / 72.0;
    auto toDocument = [&](int px, int py) {
        return Point{extent.x0 - kBleed + (px + 0.5) / scale,
                     extent.y1 + kBleed - (py + 0.5) / scale};
    };
    double farthest = 0;
    size_t inked = 0;
    for (int py = 0; py < cut->height; ++py) {
        for (int px = 0; px < cut->width; ++px) {
            if (cut->ink[size_t(py) * size_t(cut->width) + size_t(px)] < 128)
                continue;
            ++inked;
            const Point p = toDocument(px, py);
            farthest = std::max(farthest, ref.distanceToOutline(p.x, p.y));
        }
    }
    EXPECT_LT(farthest, 2 / scale) << "ink off the cut line, in points";
    // The outline's length in pixels: a hairline leaves at least one inked pixel a pixel.
    const double length = 2 * (ref.outer - ref.inner) + ref.angle * (ref.outer + ref.inner);
    EXPECT_GT(double(inked), 0.9 * length * scale) << "the plate holds the whole cut line";
}

class EaselGuides : public EaselProgram {
protected:
    QByteArray readFile(const QString& name) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    }

    // Ghostscript's picture of a PDF, unsmoothed, so that equal pages give equal pixels.
    QImage rendered(const QString& pdf) {
        QProcess gs;
        const QString png = pdf + ".png";
        gs.start("gs", {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=png16m", "-r72",
                        "-sOutputFile=" + png, pdf});
        if (!gs.waitForFinished(60000)) {
            gs.kill();
            gs.waitForFinished(5000);
        }
        EXPECT_EQ(gs.exitCode(), 0) << gs.readAllStandardError().toStdString();
        return QImage(png);
    }
};

// The README's workflow: a template with bleed guides, drawn on (and its guide layer unlocked,
// as Inkscape lets anyone do), then bent with a cut line and bleed. Neither the job nor the
// pictures take the guides: the PNG and the PDF are the same as without them.
TEST_F(EaselGuides, NeverPrintNorBend) {
    const EaselRun made = run({"--template", "--top", "80mm", "--bottom", "60mm", "--height",
                               "95mm", "--bleed", "3mm", "--output", path("template.svg")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QString svg = QString::fromUtf8(readFile("template.svg"));
    const QRegularExpression guides(R"(<g [^>]*easel:print="no"[^>]*>.*?</g>)",
                                    QRegularExpression::DotMatchesEverythingOption);
    ASSERT_TRUE(svg.contains(guides)) << "a layer marked non-printing";
    ASSERT_TRUE(svg.contains(R"(inkscape:label="Artwork"/>)"));
    svg.replace(R"(inkscape:label="Artwork"/>)",
                R"(inkscape:label="Artwork"><rect x="-100" y="-100" width="1000" height="500" )"
                R"(fill="#e9c46a"/><rect x="100" y="100" width="200" height="50" fill="#264653"/>)"
                R"(</g>)");
    svg.replace(R"( sodipodi:insensitive="true")", "");
    writeFile("drawn.svg", svg.toUtf8());
    writeFile("bare.svg", QString(svg).remove(guides).toUtf8());

    for (const char* format : {"png", "pdf"}) {
        for (const char* input : {"drawn", "bare"}) {
            const EaselRun r = run({"--batch", path(QString("%1.svg").arg(input)), "--artboard",
                                    "--top", "80mm", "--bottom", "60mm", "--cut-line", "--bleed",
                                    "3mm", "--output", path(QString("%1.%2").arg(input, format))});
            ASSERT_EQ(r.exitCode, 0) << input << "." << format << ": " << r.err.toStdString();
        }
    }
    const QImage drawnPng(path("drawn.png")), barePng(path("bare.png"));
    ASSERT_FALSE(drawnPng.isNull());
    EXPECT_TRUE(drawnPng == barePng) << "the PNG shows the guides";
    const QImage drawnPdf = rendered(path("drawn.pdf")), barePdf = rendered(path("bare.pdf"));
    ASSERT_FALSE(drawnPdf.isNull());
    EXPECT_TRUE(drawnPdf == barePdf) << "the PDF shows the guides";
}

}  // namespace
}  // namespace tessaly::e2e
