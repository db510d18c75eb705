// The whole product from the command line: the real `easel` program in batch mode, loading the
// real module through the build tree's Plug-ins link, with the real Tessaly as its child.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QPolygonF>
#include <QSvgRenderer>

#include <algorithm>

#include "batch.h"
#include "case_name.h"
#include "cone_record.h"
#include "document.h"
#include "easel_program.h"
#include "hostile_files.h"
#include "illustrator_discovery.h"
#include "renderer.h"
#include "svg.h"
#include "warp.h"

namespace tessaly::e2e {
namespace {

// Two pages in millimetres: a box with clipped stripes on the first, a card with a badge
// filling the second.
constexpr char kDrawing[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
    width="250mm" height="80mm" viewBox="0 0 250 80">
  <sodipodi:namedview inkscape:document-units="mm">
    <inkscape:page x="0" y="0" width="120" height="80" inkscape:label="Front"/>
    <inkscape:page x="130" y="0" width="120" height="80" inkscape:label="Back"/>
  </sodipodi:namedview>
  <defs><clipPath id="inside"><rect x="10" y="20" width="100" height="40"/></clipPath></defs>
  <g inkscape:groupmode="layer" inkscape:label="Art">
    <rect id="box" x="10" y="20" width="100" height="40" fill="#2a6fb0"/>
    <g id="stripes" clip-path="url(#inside)">
      <path d="M0 35 H120 V45 H0 Z" fill="#f2c230"/>
    </g>
    <rect id="card" x="130" y="0" width="120" height="80" fill="#f4ecd8"/>
    <circle id="badge" cx="190" cy="40" r="25" fill="#c03030"/>
  </g>
</svg>
)svg";

// Each test in this suite starts from the two-page drawing below, written as cup.svg. The base
// class's SetUp runs first, so whatever it prepares is in place before the file is written.
class EaselBatch : public EaselProgram {
protected:
    void SetUp() override {
        EaselProgram::SetUp();
        writeFile("cup.svg", kDrawing);
    }
};

// The envelopes of a document named "Tessaly".
std::vector<const easel::Art*> labels(const easel::Document& doc) {
    // The pointers point into doc. They stay valid only while that document lives and is not
    // changed.
    std::vector<const easel::Art*> found;
    doc.walk([&](const easel::Art& a) {
        // An art counts only if both tests pass. A group named "Tessaly", or an envelope with
        // another name, is left out.
        if (a.type == plugin::host::ArtType::Envelope && a.name == "Tessaly")
            found.push_back(&a);
        // The callback returns true for every art, whether it matched or not.
        return true;
    });
    return found;
}

// Easel registers itself as the 2021 editor, and Tessaly's installer finds it there with the
// plug-in linked into its Plug-ins folder.
TEST_F(EaselBatch, RegistersItselfWhereTheInstallerLooks) {
    // The job itself is cancelled. The test needs only that the program ran to the end before the
    // registry file in the test's config folder is scanned.
    const EaselRun r = run({"--batch", path("cup.svg"), "--select", "box", "--top", "80mm",
                            "--bottom", "60mm", "--cancel", "--output", path("out.svg")});
    ASSERT_TRUE(r.finished);
    // TESSALY_REGISTRY points the scan at this test's own registry file. It is unset straight
    // after the scan, so later tests in the same process do not read it.
    qputenv("TESSALY_REGISTRY", path("config/tessaly-registry.ini").toLocal8Bit());
    const QVector<IllustratorInstallation> found =
        supportedInstallations(scanIllustratorInstallations());
    qunsetenv("TESSALY_REGISTRY");
    const QString easelFolder = QFileInfo(EASEL_PROGRAM).absolutePath();
    // Matching on the install location picks Easel's own entry out of whatever else the scan
    // reports.
    auto easel = std::find_if(found.begin(), found.end(), [&](const IllustratorInstallation& i) {
        return QFileInfo(i.installLocation) == QFileInfo(easelFolder);
    });
    ASSERT_NE(easel, found.end()) << "registry: "
                                  << path("config/tessaly-registry.ini").toStdString();
    // This is the release number Easel registers under. The NoPluginForThisRelease case below sets
    // EASEL_MAJOR_VERSION=24 and finds no plug-in loaded.
    EXPECT_EQ(easel->majorVersion, 25);
    EXPECT_TRUE(easel->installed) << "the build links the plug-in into Easel's Plug-ins folder";
}

TEST_F(EaselBatch, ACommittedJobWritesTheBentLabelThatReadsBackAsAnEnvelope) {
    // Two --select options make the bent contents a group of two members, which is checked below.
    // --align middle shows up again in the cone record.
    const EaselRun r =
        run({"--batch", path("cup.svg"), "--select", "box", "--select", "stripes", "--top", "80mm",
             "--bottom", "60mm", "--align", "middle", "--output", path("label.svg")});
    ASSERT_TRUE(r.finished);
    // This is an ASSERT rather than an EXPECT, so the file checks below never run on a job that
    // did not commit.
    ASSERT_EQ(r.exitCode, easel::kExitCommitted) << r.err.toStdString();
    EXPECT_TRUE(r.answer().value("committed").toBool()) << r.out.toStdString();
    EXPECT_GT(r.answer().value("circumference").toDouble(), 0);
    EXPECT_TRUE(r.err.contains("wrote")) << r.err.toStdString();

    easel::Document doc;
    QString error;
    // The written label is read back with Easel's own SVG reader, so the envelope must survive a
    // round trip through the file.
    ASSERT_TRUE(easel::readSvgFile(path("label.svg"), &doc, &error)) << error.toStdString();
    const auto found = labels(doc);
    ASSERT_EQ(found.size(), 1u);
    const easel::Art* contents = doc.art(found[0]->contents);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->members.size(), 2u) << "the box and the clipped stripes";
    const easel::Mesh& mesh = doc.art(found[0]->meshArt)->mesh;
    EXPECT_EQ(mesh.columns(), 16);
    EXPECT_EQ(mesh.rows(), 8);

    // The envelope remembers the cone it was laid onto, for Easel's own use.
    const auto cone = plugin::decodeConeRecord(found[0]->note.toStdString());
    ASSERT_TRUE(cone.has_value()) << found[0]->note.toStdString();
    // The record keeps diameters in points. For example, 80 mm is 80 × 72 / 25.4 ≈ 226.77 pt and
    // 60 mm ≈ 170.08 pt. The tight tolerance means the conversion must follow exactly this
    // formula.
    EXPECT_NEAR(cone->params.diameterTop, 80 * 72 / 25.4, 1e-9);
    EXPECT_NEAR(cone->params.diameterBottom, 60 * 72 / 25.4, 1e-9);
    EXPECT_EQ(cone->params.alignment, fxpipe::Middle);

    // What any viewer draws is the box bent through the mesh: its extent is that of the box's
    // outline mapped by the envelope, and taller than the flat box.
    QSvgRenderer viewer(path("label.svg"));
    // QSvgRenderer is an independent viewer. Its bounds for "box" are the box as drawn after any
    // transforms or warping written into the file.
    ASSERT_TRUE(viewer.isValid());
    const QRectF bent = viewer.boundsOnElement("box");
    // members[0] is the box, the first of the two selected items. The map's domain is the bounds
    // of the whole contents group, box and clipped stripes together.
    const easel::Rect flat = doc.bounds(contents->members[0]);
    const easel::MeshMap map(mesh, doc.bounds(contents->id));
    QPolygonF outline;
    // Each edge of the flat box is sampled at 101 points, not only at its corners, because a bent
    // edge bulges between its ends. That gives 404 mapped points in all.
    for (int k = 0; k <= 100; ++k) {
        const double f = k / 100.0;
        for (const QPointF& p : {QPointF(flat.x0 + f * flat.width(), flat.y0),
                                 QPointF(flat.x0 + f * flat.width(), flat.y1),
                                 QPointF(flat.x0, flat.y0 + f * flat.height()),
                                 QPointF(flat.x1, flat.y0 + f * flat.height())})
            outline << map.map(p);
    }
    // SVG's y runs down from the page's top.
    const double top = doc.artboards()[0].bounds.y1;
    // The transform maps y to top − y, which turns the document's upward y into SVG's downward y.
    // For example, a point at y = top lands on 0.
    const QRectF expected = QTransform(1, 0, 0, -1, 0, top).mapRect(outline.boundingRect());
    // A half-unit tolerance on each side absorbs the difference between the sampled outline and
    // the viewer's exact curve bounds.
    EXPECT_NEAR(bent.left(), expected.left(), 0.5);
    EXPECT_NEAR(bent.right(), expected.right(), 0.5);
    EXPECT_NEAR(bent.top(), expected.top(), 0.5);
    EXPECT_NEAR(bent.bottom(), expected.bottom(), 0.5);
    // A bent box must be more than 5 units taller than the flat one. This rules out a label
    // written flat, whose bounds would match the box.
    EXPECT_GT(bent.height(), flat.height() + 5);
}

TEST_F(EaselBatch, CancelWritesTheDocumentUnchangedAndFails) {
    // Only --top is given here. The cancel should take effect whatever the bottom would have been.
    const EaselRun r = run({"--batch", path("cup.svg"), "--select", "box", "--top", "80mm",
                            "--cancel", "--output", path("out.svg")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, easel::kExitNotCommitted) << r.err.toStdString();
    // toBool(true) turns a missing "committed" key into true, so only an explicit false passes
    // this check.
    EXPECT_FALSE(r.answer().value("committed").toBool(true)) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("cancelled")) << r.err.toStdString();

    easel::Document input;
    QString error;
    ASSERT_TRUE(easel::readSvgFile(path("cup.svg"), &input, &error)) << error.toStdString();
    QFile out(path("out.svg"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The expected bytes come from writing the re-read input with the same writer and folder. A
    // cancelled run must therefore equal a plain rewrite of the input, not the input's own bytes.
    EXPECT_EQ(out.readAll().toStdString(), easel::writeSvg(input, dir.path()).toStdString());
}

TEST_F(EaselBatch, ARefusedConeWritesNothing) {
    // Radii 200 pt and 50 pt differ by 150 pt (52.92 mm), more than the box's 113.39 pt. The
    // smallest bottom that works is 400 − 2 × 113.39 = 173.23 pt (61.11 mm), as in the message.
    // The output is a PNG, so the refusal also happens before any picture is made.
    const EaselRun r = run({"--batch", path("cup.svg"), "--select", "box", "--top", "400pt",
                            "--bottom", "100pt", "--output", path("out.png")});
    ASSERT_TRUE(r.finished);
    // The box is 40 mm (113.39 pt) high; the radii differ by 150 pt.
    EXPECT_EQ(r.exitCode, easel::kExitCone) << r.err.toStdString();
    EXPECT_FALSE(r.answer().value("error").toString().isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(
        r.err.contains("radii differ by 52.92 mm (150.00 pt), more than the label's "
                       "height of 40.00 mm (113.39 pt)"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("a label at least 52.92 mm (150.00 pt) high"))
        << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains("keeping the top of 141.11 mm (400.00 pt), a bottom of at least "
                       "61.11 mm (173.23 pt)"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("nothing written")) << r.err.toStdString();
    // The refused job leaves no file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(path("out.png")));
}

// A picture shows the active artboard, 120 x 80 mm here, drawn at 2 pixels a millimetre.
TEST_F(EaselBatch, APictureShowsTheActiveArtboard) {
    // A nearly cylindrical cup bends the box so little that it stays on its page.
    const EaselRun png = run({"--batch", path("cup.svg"), "--select", "box", "--top", "300mm",
                              "--bottom", "280mm", "--output", path("front.png"), "--dpi", "50.8"});
    ASSERT_TRUE(png.finished);
    ASSERT_EQ(png.exitCode, easel::kExitCommitted) << png.err.toStdString();
    const QImage image(path("front.png"));
    EXPECT_EQ(image.size(), QSize(240, 160));
    // Pixel (120, 50) sits 60 mm across and 25 mm down. That is inside the box (y from 20 to 60
    // mm) and above the stripe (35 to 45 mm).
    EXPECT_GT(qBlue(image.pixel(120, 50)), 150) << "the box, above the stripe";
    // Row 80 is 40 mm down, in the middle of the yellow stripe. Yellow's red channel is high while
    // the box's is low.
    EXPECT_GT(qRed(image.pixel(120, 80)), 200) << "the clipped stripe across its middle";
    // Pixel (5, 5) is 2.5 mm from the corner, left of the box's 10 mm edge. With no background
    // option it stays fully transparent.
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0) << "nothing is painted there";

    const EaselRun white =
        run({"--batch", path("cup.svg"), "--select", "box", "--top", "300mm", "--bottom", "280mm",
             "--output", path("white.png"), "--dpi", "50.8", "--background", "white"});
    ASSERT_EQ(white.exitCode, easel::kExitCommitted) << white.err.toStdString();
    // --background white fills the same untouched pixel with opaque white.
    EXPECT_EQ(QImage(path("white.png")).pixel(5, 5), qRgb(255, 255, 255));

    const EaselRun pdf = run({"--batch", path("cup.svg"), "--select", "box", "--top", "300mm",
                              "--bottom", "280mm", "--output", path("front.pdf")});
    ASSERT_EQ(pdf.exitCode, easel::kExitCommitted) << pdf.err.toStdString();
    QFile file(path("front.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the standard PDF header is checked; the page content is not examined.
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
}

// An artboard bent onto a tapered cup reaches beyond itself; the picture takes the label in.
TEST_F(EaselBatch, APictureOfAnArtboardJobTakesInTheWholeLabel) {
    // --artboard 2 counts pages from 1 and picks the "Back" page. That is why the page is looked
    // up below as artboards().at(1).
    const QStringList job = {"--batch", path("cup.svg"), "--artboard", "2",
                             "--top",   "90mm",          "--bottom",   "70mm"};
    const EaselRun svg = run(job + QStringList{"--output", path("back.svg")});
    ASSERT_EQ(svg.exitCode, easel::kExitCommitted) << svg.err.toStdString();
    const EaselRun png = run(job + QStringList{"--output", path("back.png"), "--dpi", "50.8"});
    ASSERT_EQ(png.exitCode, easel::kExitCommitted) << png.err.toStdString();

    easel::Document doc;
    QString error;
    ASSERT_TRUE(easel::readSvgFile(path("back.svg"), &doc, &error)) << error.toStdString();
    ASSERT_EQ(labels(doc).size(), 1u);
    // The expected picture area is the artboard widened by the label's painted bounds, both in
    // points. Dividing by 72 and multiplying by 50.8 turns it into pixels.
    easel::Rect area = doc.artboards().at(1).bounds;
    bool empty = false;
    easel::unite(area, empty, easel::paintedBounds(doc, labels(doc)[0]->id));
    const QImage image(path("back.png"));
    EXPECT_EQ(image.size(),
              QSize(qRound(area.width() / 72 * 50.8), qRound(area.height() / 72 * 50.8)));
    // The flat back page would be 80 mm, which is 160 pixels at this resolution.
    EXPECT_GT(image.height(), 160) << "the bent artboard is taller than the flat one";
}

// A label made from art beside the active page shows in the picture, which grows to take it
// in, also when its bleed's clipping group holds it.
TEST_F(EaselBatch, APictureShowsALabelMadeBesideThePage) {
    // This runs once without a bleed and once with a 2 mm bleed. The second run puts the label
    // inside a clipping group, which must not hide it from the picture.
    for (const QStringList& more : {QStringList{}, QStringList{"--bleed", "2mm"}}) {
        const EaselRun png =
            run(QStringList{"--batch", path("cup.svg"), "--select", "badge", "--top", "90mm",
                            "--bottom", "70mm", "--output", path("badge.png"), "--dpi", "50.8"} +
                more);
        ASSERT_EQ(png.exitCode, easel::kExitCommitted) << png.err.toStdString();
        const QImage image(path("badge.png"));
        // The badge is centred at 190 mm, beyond the front page's 120 mm. The picture must
        // therefore be wider than that page's 240 pixels.
        ASSERT_GT(image.width(), 240) << "the front page, 120 mm at 2 pixels a millimetre";
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Only columns right of the front page are counted. The badge's red (192, 48, 48)
            // passes the test, while the card's pale colour fails it on green.
            for (int x = 240; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                red += qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100;
            }
        }
        // The flat badge has a 25 mm radius, about 50 pixels here, so roughly π × 50² ≈ 7850
        // pixels. Requiring over 4000 leaves room for bending and clipping.
        EXPECT_GT(red, 4000) << "the bent badge, " << more.join(' ').toStdString();
    }
}

// Describes one refused command line, with the exit code and a substring its standard error must
// contain.
struct BadRun {
    const char* name;
    QStringList arguments;  // "@" stands for the temporary folder
    int exitCode;
    const char* message;
    // These are extra environment entries as NAME=value strings. The default empty list leaves the
    // runner's environment as it is.
    QStringList environment = {};
};

// GoogleTest prints a parameter in failure messages with this function. Printing just the name
// keeps that output short.
void PrintTo(const BadRun& run, std::ostream* os) {
    *os << run.name;
}

class EaselBatchRefuses : public EaselBatch, public ::testing::WithParamInterface<BadRun> {};

TEST_P(EaselBatchRefuses, WithAMessageAndItsExitCode) {
    QStringList arguments = GetParam().arguments;
    // Every "@" inside each argument becomes the test's folder. For example, "@/out.svg" becomes
    // the folder path followed by /out.svg.
    arguments.replaceInStrings("@", dir.path());
    const EaselRun r = run(arguments, GetParam().environment);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(GetParam().message)) << r.err.toStdString();
    // Only the folder's top level is listed. Any file named out with any extension counts as
    // something written.
    EXPECT_EQ(QDir(dir.path()).entryList({"out.*"}), QStringList()) << "nothing is written";
}

// This job has no --output. The NoOutput case uses it bare, and every other case appends the
// options it tests.
const QStringList kJob = {"--batch", "@/cup.svg", "--select", "box"};

// In ScriptInALength, a length carrying "; commit" must be refused as a length. The plug-in's job
// script separates its steps with semicolons, as the AppJob tests show. In
// PastAHundredMetresInAnyRulerUnit, the number has no unit, so the limit must hold whichever ruler
// unit it is read in. The ICC cases name files under the system's Ghostscript profile folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, EaselBatchRefuses,
    ::testing::Values(
        BadRun{"NoInput",
               {"--batch", "--select", "box", "--output", "@/out.svg"},
               easel::kExitUsage,
               "needs one input SVG file"},
        BadRun{"NoArtwork",
               {"--batch", "@/cup.svg", "--output", "@/out.svg"},
               easel::kExitUsage,
               "choose the artwork"},
        BadRun{"BothArtworks", kJob + QStringList{"--artboard", "--output", "@/out.svg"},
               easel::kExitUsage, "not both"},
        BadRun{"NoOutput", kJob, easel::kExitUsage, "--output is missing"},
        BadRun{"UnknownFormat", kJob + QStringList{"--output", "@/out.gif"}, easel::kExitUsage,
               ".svg, .png or .pdf"},
        BadRun{"ScriptInALength",
               kJob + QStringList{"--top", "80mm; commit", "--cancel", "--output", "@/out.svg"},
               easel::kExitUsage, "--top takes a length"},
        BadRun{"NoDiameter", kJob + QStringList{"--top", "0mm", "--output", "@/out.svg"},
               easel::kExitUsage, "--top must be greater than 0 and at most 100 m, not '0mm'"},
        BadRun{"PastAHundredMetres",
               kJob + QStringList{"--bottom", "100001mm", "--output", "@/out.svg"},
               easel::kExitUsage, "--bottom must be greater than 0 and at most 100 m"},
        BadRun{"PastAHundredMetresInAnyRulerUnit",
               kJob + QStringList{"--top", "1000000000", "--output", "@/out.svg"},
               easel::kExitUsage, "--top must be greater than 0 and at most 100 m"},
        BadRun{"UnknownEdge", kJob + QStringList{"--align", "left", "--output", "@/out.svg"},
               easel::kExitUsage, "--align takes top, middle or bottom"},
        BadRun{"ResolutionOfAnSvg", kJob + QStringList{"--dpi", "300", "--output", "@/out.svg"},
               easel::kExitUsage, "PNG output only"},
        BadRun{"UnknownOption", kJob + QStringList{"--colour", "red"}, easel::kExitUsage,
               "unknown option '--colour'"},
        BadRun{"MissingInput",
               {"--batch", "@/none.svg", "--artboard", "--output", "@/out.svg"},
               easel::kExitInput,
               "none.svg"},
        BadRun{"NoSuchArt",
               {"--batch", "@/cup.svg", "--select", "lid", "--output", "@/out.svg"},
               easel::kExitInput,
               "no art named 'lid'"},
        BadRun{"NoSuchArtboard",
               {"--batch", "@/cup.svg", "--artboard", "3", "--output", "@/out.svg"},
               easel::kExitInput,
               "has 2 artboards, not 3"},
        BadRun{"NoPluginForThisRelease", kJob + QStringList{"--output", "@/out.svg"},
               easel::kExitNoPlugin, "no plug-in loaded", QStringList{"EASEL_MAJOR_VERSION=24"}},
        BadRun{"UnwritableOutput", kJob + QStringList{"--output", "@/missing/out.svg"},
               easel::kExitOutput, "cannot write"},
        // A press's colour: checked, the profile read, before any job runs.
        BadRun{"UnknownColour", kJob + QStringList{"--color", "cmy", "--output", "@/out.pdf"},
               easel::kExitUsage, "--color takes rgb or cmyk, not 'cmy'"},
        BadRun{"MissingProfile", kJob + QStringList{"--icc", "@/none.icc", "--output", "@/out.pdf"},
               easel::kExitUsage, "none.icc: cannot read the ICC profile"},
        BadRun{"ProfileThatIsNoProfile",
               kJob + QStringList{"--icc", "@/cup.svg", "--output", "@/out.pdf"}, easel::kExitUsage,
               "cup.svg: not an ICC profile"},
        BadRun{"RgbProfile",
               kJob + QStringList{"--icc", "/usr/share/color/icc/ghostscript/srgb.icc", "--output",
                                  "@/out.pdf"},
               easel::kExitUsage, "srgb.icc: not a CMYK profile"},
        BadRun{"PdfXInRgb", kJob + QStringList{"--pdfx", "--color", "rgb", "--output", "@/out.pdf"},
               easel::kExitUsage, "--pdfx writes PDF/X-4 for a CMYK press"},
        // Ghostscript's PostScript CMYK profile converts only from CMYK, not to it.
        BadRun{"InputOnlyProfile",
               kJob + QStringList{"--icc", "/usr/share/color/icc/ghostscript/ps_cmyk.icc",
                                  "--output", "@/out.pdf"},
               easel::kExitUsage, "ps_cmyk.icc: not an output profile"},
        BadRun{"ProfileInRgb",
               kJob + QStringList{"--color", "rgb", "--icc",
                                  "/usr/share/color/icc/ghostscript/default_cmyk.icc", "--output",
                                  "@/out.pdf"},
               easel::kExitUsage, "--icc names a CMYK profile"},
        BadRun{"CmykPng", kJob + QStringList{"--color", "cmyk", "--output", "@/out.png"},
               easel::kExitUsage, "--color applies to PDF output only"},
        BadRun{"PdfXSvg", kJob + QStringList{"--pdfx", "--output", "@/out.svg"}, easel::kExitUsage,
               "--pdfx applies to PDF output only"},
        BadRun{"ProfileSvg",
               kJob + QStringList{"--icc", "/usr/share/color/icc/ghostscript/default_cmyk.icc",
                                  "--output", "@/out.svg"},
               easel::kExitUsage, "--icc applies to PDF output only"}),
    tessaly::test::caseName);

TEST_F(EaselBatch, HelpExplainsTheUsage) {
    // --help prints the usage on standard output and exits with 0, not with a usage error.
    const EaselRun r = run({"--help"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("Usage: easel --batch INPUT.svg")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Exit codes"));
}

TEST_F(EaselBatch, VersionNamesTheReleaseWithoutADisplay) {
    const EaselRun r = run({"--version"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    // This compares the whole output, trailing newline included. The test name says it must work
    // without a display.
    EXPECT_EQ(r.out.toStdString(), "easel 1.5.1\n");
}

TEST_F(EaselBatch, ABentLabelIsNotBentTwiceUnlessAskedFor) {
    // A bare --artboard takes the active artboard. The same job options are used for both passes,
    // so only the input file differs.
    const QStringList job = {"--artboard", "--top", "80mm", "--bottom", "60mm"};
    EaselRun first = run(QStringList{"--batch", path("cup.svg")} + job +
                         QStringList{"--output", path("label.svg")});
    ASSERT_EQ(first.exitCode, easel::kExitCommitted) << first.err.toStdString();
    const EaselRun again = run(QStringList{"--batch", path("label.svg")} + job +
                               QStringList{"--output", path("twice.svg")});
    // Feeding the first pass's output back in is refused as an input error, with nothing written,
    // because the label is already bent.
    EXPECT_EQ(again.exitCode, easel::kExitInput);
    EXPECT_TRUE(again.err.contains("not bent twice")) << again.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("twice.svg")));
    // --again lets the same already-bent file through.
    const EaselRun asked = run(QStringList{"--batch", path("label.svg")} + job +
                               QStringList{"--again", "--output", path("twice.svg")});
    EXPECT_EQ(asked.exitCode, easel::kExitCommitted) << asked.err.toStdString();
}

TEST_F(EaselBatch, WhatIsKeptButNotHandledIsNamedOnStandardError) {
    // holiday.jpg is never written. The warning must name it by its full path, resolved against
    // the SVG's own folder.
    writeFile(path("photo.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
              "<rect id=\"box\" width=\"200\" height=\"100\" fill=\"#369\"/>"
              "<image id=\"pic\" href=\"holiday.jpg\" width=\"50\" height=\"50\"/></svg>");
    const EaselRun r = run({"--batch", path("photo.svg"), "--select", "box", "--select", "pic",
                            "--top", "80mm", "--bottom", "60mm", "--output", path("out.png")});
    // The job still commits; the picture that cannot be shown only earns a warning.
    EXPECT_EQ(r.exitCode, easel::kExitCommitted) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("warning:") && r.err.contains(path("holiday.jpg")))
        << r.err.toStdString();
}

TEST_F(EaselBatch, BadInputIsRefusedAndNothingIsWritten) {
    QByteArray truncated = kDrawing;
    // Dropping the last 40 bytes cuts the drawing's closing tags. The reader's error then starts
    // with the file name and a colon.
    truncated.chop(40);
    writeFile(path("truncated.svg"), truncated);
    writeFile(path("loop.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\"><g id=\"a\"><use href=\"#b\"/></g>"
              "<g id=\"b\"><use href=\"#a\"/></g></svg>");
    writeFile(path("broken.png"), "not a picture at all");
    writeFile(path("unreadable.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\"><image href=\"broken.png\" "
              "width=\"5\" height=\"5\"/></svg>");
    // Each entry pairs an input file with a substring of its error. All of them must end in
    // kExitInput with no output file.
    const std::pair<const char*, const char*> cases[] = {
        {"truncated.svg", "truncated.svg:"},
        {"loop.svg", "reference loop"},
        {"unreadable.svg", "broken.png cannot be read"},
        {"font.svg", "the font \"Nowhere Grotesk\" is not installed"},
        {"deep.svg", "deep.svg:1: elements are nested more than 256 deep"},
    };
    writeFile(path("deep.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\">" +
                                    QByteArray("<g>").repeated(50000) +
                                    QByteArray("</g>").repeated(50000) + "</svg>");
    writeFile(path("font.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\"><text x=\"5\" y=\"20\" "
              "font-family=\"Nowhere Grotesk\">Hi</text></svg>");
    // deep.svg and font.svg are written after the table but before this loop, so every listed file
    // exists when it runs.
    for (const auto& [file, message] : cases) {
        const EaselRun r = run({"--batch", path(file), "--artboard", "--output", path("out.svg")});
        EXPECT_EQ(r.exitCode, easel::kExitInput) << file;
        EXPECT_TRUE(r.err.contains(message)) << file << ": " << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("out.svg"))) << file;
    }
    // Asked to, Easel draws the text with another font.
    const EaselRun any = run({"--batch", path("font.svg"), "--artboard", "--any-font", "--top",
                              "80mm", "--bottom", "60mm", "--output", path("out.svg")});
    EXPECT_EQ(any.exitCode, easel::kExitCommitted) << any.err.toStdString();
}

// Batch refuses only a font that nothing stands in for: one with a face of the same metrics
// installed is drawn with it, and the warning names the stand-in.
TEST_F(EaselProgram, BatchDrawsAFontWithAStandInOfTheSameMetrics) {
    // This fixture is the bare base class, so there is no cup.svg. The only input is this one-line
    // drawing.
    writeFile(path("arial.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
              "<text x=\"5\" y=\"40\" font-family=\"Arial\">Hi</text></svg>");
    const EaselRun r = run({"--batch", path("arial.svg"), "--artboard", "--top", "80mm", "--bottom",
                            "60mm", "--output", path("out.svg")});
    EXPECT_EQ(r.exitCode, easel::kExitCommitted) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("the font \"Arial\" is not installed; \"") &&
                r.err.contains("which has the same metrics, draws its text"))
        << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(path("out.svg")));
}

// Drawings made to hurt the reader end, through the real program, in a drawing (with the
// warning on standard error) or in a refusal with its reason; the runner's deadline catches a
// hang.
class EaselBatchHostile : public EaselProgram,
                          public ::testing::WithParamInterface<easel::hostile::HostileFile> {};

TEST_P(EaselBatchHostile, EndsInADrawingOrARefusal) {
    // Each case writes its own art.svg into the test folder, along with whatever files it refers
    // to.
    GetParam().write(QDir(dir.path()));
    const EaselRun r = run({"--batch", path("art.svg"), "--select", "box", "--top", "80mm",
                            "--bottom", "60mm", "--output", path("out.png")});
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    // refusal is a C string. A null pointer means the case is expected to produce a drawing
    // instead.
    if (GetParam().refusal) {
        EXPECT_EQ(r.exitCode, easel::kExitInput) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(GetParam().refusal)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("out.png")));
        // Returning here keeps the committed-drawing checks below from running on a refused case.
        return;
    }
    EXPECT_EQ(r.exitCode, easel::kExitCommitted) << r.err.toStdString();
    if (GetParam().warning) {
        // The warning must name art.svg by its full path as well as the case's own text.
        EXPECT_TRUE(r.err.contains(QString("warning: ") + path("art.svg")) &&
                    r.err.contains(GetParam().warning))
            << r.err.toStdString();
    }
    // A non-null QImage shows the written PNG decodes, not just that a file exists.
    EXPECT_FALSE(QImage(path("out.png")).isNull());
}

// There is one test per entry of hostileFiles(), each named by caseName.
INSTANTIATE_TEST_SUITE_P(Files, EaselBatchHostile,
                         ::testing::ValuesIn(easel::hostile::hostileFiles()),
                         tessaly::test::caseName);

}  // namespace
}  // namespace tessaly::e2e
