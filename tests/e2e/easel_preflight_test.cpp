// Preflight through the real `easel` program: the warnings a print shop would raise, said on
// standard error, written as JSON with --preflight and refused by --strict.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "case_name.h"
#include "easel_program.h"

namespace tessaly::e2e {
namespace {

// An embedded PNG of w x h pixels.
QString pngData(int w, int h) {
    // The image is one flat colour because only its pixel size matters: each test gets its ppi by
    // setting w and h against the 40 x 30 mm box that the drawing gives the picture.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded in memory and returned as a base64 data URI, so the SVG carries the
    // picture inline and the test needs no image file beside it.
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(png.toBase64());
}

// An artboard of 120 x 60 mm. The background reaches 3 mm beyond it at the top and the sides,
// but stops at its bottom edge (SVG's y runs down). Two pictures 40 x 30 mm: "coarse" of 8 x 6
// pixels (5.08 ppi), "fine" of 600 x 450 (381 ppi).
QByteArray drawing(bool shortBottom, bool coarsePicture) {
    // %1 is the background's height measured from y = -3. A height of 66 ends at y = 63, which is
    // 3 mm past the artboard's edge at 60. A height of 63 ends at 60 exactly. %2 names the left
    // picture and %3 embeds it: 8 x 6 pixels for "coarse", or 480 x 360 for "medium", which is 480
    // / (40 / 25.4) = 304.8 ppi.
    return QString(R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:xlink="http://www.w3.org/1999/xlink"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    width="120mm" height="60mm" viewBox="0 0 120 60">
  <g inkscape:groupmode="layer" inkscape:label="Art">
    <rect id="background" x="-3" y="-3" width="126" height="%1" fill="#2a9d8f"/>
    <image id="%2" x="10" y="10" width="40" height="30" xlink:href="%3"/>
    <image id="fine" x="60" y="10" width="40" height="30" xlink:href="%4"/>
  </g>
</svg>
)svg")
        .arg(shortBottom ? 63 : 66)
        .arg(coarsePicture ? "coarse" : "medium")
        .arg(coarsePicture ? pngData(8, 6) : pngData(480, 360))
        .arg(pngData(600, 450))
        .toUtf8();
}

// Every run in this fixture uses the same cup (80 mm top, 60 mm bottom), fits the artboard and
// asks for a 3 mm bleed, so tests differ only in the drawing and the options they append.
class EaselPreflight : public EaselProgram {
protected:
    // The fixed options come first and `more` is appended after them. The output is placed in the
    // temporary folder; the SVG notes case passes out.svg instead of the default.
    EaselRun job(const QStringList& more, const QString& output = "out.pdf") {
        return run(QStringList{"--batch", path("label.svg"), "--artboard", "--top", "80mm",
                               "--bottom", "60mm", "--bleed", "3mm", "--output", path(output)} +
                   more);
    }

    // If the report is missing, the test records a failure but goes on. Parsing the empty read
    // then gives an empty object, so later checks fail instead of crashing.
    QJsonObject report() {
        QFile f(path("report.json"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "no report";
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // The report's "count" must equal the length of its "warnings" array, so every caller also
    // checks that invariant.
    QJsonArray reportedWarnings() {
        const QJsonObject r = report();
        const QJsonArray warnings = r.value("warnings").toArray();
        EXPECT_EQ(r.value("count").toInt(), warnings.size());
        return warnings;
    }
};

TEST_F(EaselPreflight, NamesACoarsePictureAndAShortBleed) {
    writeFile("label.svg", drawing(true, true));
    // This drawing has both faults: the background stops at the bottom edge, and the left picture
    // is the coarse one.
    const EaselRun r = job({"--preflight", path("report.json")});
    ASSERT_TRUE(r.finished);
    // Without --strict, warnings are only reported, so the run still succeeds.
    ASSERT_EQ(r.exitCode, 0) << "warnings alone refuse nothing: " << r.err.toStdString();
    // 8 pixels across 40 mm is 8 / (40 / 25.4) = 5.08 ppi, which the message rounds to 5.
    EXPECT_TRUE(r.err.contains("warning: the picture \"coarse\" (8 x 6 pixels) prints at 5 ppi"))
        << r.err.toStdString();
    // The bleed needs art down to y = 63, but the art ends at 60, so 3 mm is missing. At 72 / 25.4
    // pt per mm that is 8.50 pt.
    EXPECT_TRUE(
        r.err.contains("warning: the art stops 3.00 mm (8.50 pt) short of the bleed along "
                       "the label's bottom edge"))
        << r.err.toStdString();
    // The picture "fine" has 381 ppi, so it must not be named anywhere on standard error.
    EXPECT_FALSE(r.err.contains("\"fine\"")) << r.err.toStdString();

    const QJsonArray warnings = reportedWarnings();
    // The report lists the resolution warning before the bleed warning, and the indexes below
    // depend on that order.
    ASSERT_EQ(warnings.size(), 2) << QJsonDocument(warnings).toJson().toStdString();
    const QJsonObject picture = warnings[0].toObject();
    EXPECT_EQ(picture.value("kind").toString(), "resolution");
    EXPECT_EQ(picture.value("art").toString(), "coarse");
    // The report holds the unrounded 5.08 ppi; 0.05 is the allowed tolerance.
    EXPECT_NEAR(picture.value("ppi").toDouble(), 8 / (40 / 25.4), 0.05);
    const QJsonObject bleed = warnings[1].toObject();
    EXPECT_EQ(bleed.value("kind").toString(), "bleed");
    EXPECT_EQ(bleed.value("edge").toString(), "bottom");
    // "short" is the missing 3 mm. "reach" is how far the art goes past that edge, which is 0
    // here.
    EXPECT_NEAR(bleed.value("short").toObject().value("mm").toDouble(), 3, 1e-3);
    EXPECT_NEAR(bleed.value("reach").toObject().value("mm").toDouble(), 0, 1e-3);
}

TEST_F(EaselPreflight, StrictRefusesAnyWarningButWritesTheReport) {
    // The background here has its full height, so the coarse picture is the only fault.
    writeFile("label.svg", drawing(false, true));
    const EaselRun r = job({"--strict", "--preflight", path("report.json")});
    ASSERT_TRUE(r.finished);
    // With --strict, any warning makes the run exit with 1.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--strict refuses a label with warnings; nothing written"))
        << r.err.toStdString();
    // No label is written, yet the report below still is.
    EXPECT_FALSE(QFile::exists(path("out.pdf")));
    EXPECT_EQ(reportedWarnings().size(), 1) << "the coarse picture alone";
}

// Fitted to its bottom rim, an 80/60 mm cup's label is stretched across toward its top: by
// 1 + (50 / 60) (80 / 60 - 1) at the top of the pictures, 10 mm below the top edge. Both
// print below 300 ppi: "medium" (304.8 ppi flat) at 238.5, "fine" (381 ppi flat) at 298.2.
TEST_F(EaselPreflight, APictureStretchedByTheBendIsTakenAtItsPrintedSize) {
    // Flat, "medium" (304.8 ppi) and "fine" (381 ppi) both pass 300 ppi, so any warning here comes
    // from the bend alone.
    writeFile("label.svg", drawing(false, false));
    const EaselRun r = job({"--align", "bottom", "--preflight", path("report.json")});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray warnings = reportedWarnings();
    ASSERT_EQ(warnings.size(), 2) << QJsonDocument(warnings).toJson().toStdString();
    const double stretch = 1 + 50.0 / 60 * (80.0 / 60 - 1);
    // Flat ppi is the pixel width over 40 mm expressed in inches. Dividing it by the stretch gives
    // the printed ppi. The warnings come in drawing order, left picture first.
    const double flatPpi[] = {480 / (40 / 25.4), 600 / (40 / 25.4)};
    const char* names[] = {"medium", "fine"};
    for (int k = 0; k < 2; ++k) {
        const QJsonObject w = warnings[k].toObject();
        EXPECT_EQ(w.value("art").toString(), names[k]);
        EXPECT_NEAR(w.value("ppi").toDouble(), flatPpi[k] / stretch, 0.2) << names[k];
    }
}

// 480 x 360 pixels in 40 x 30 mm is 304.8 ppi; the bleed is met everywhere.
TEST_F(EaselPreflight, AClean300PpiLabelPassesStrict) {
    // This is the same drawing as the previous test but without --align bottom, and the test
    // expects it to raise nothing.
    writeFile("label.svg", drawing(false, false));
    const EaselRun r = job({"--strict", "--preflight", path("report.json")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("warning:")) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(path("out.pdf")));
    // The report is written even when empty, with a count of 0.
    EXPECT_EQ(reportedWarnings().size(), 0);
}

// A label with live text, a drop shadow librsvg draws and a gradient: no fault, but facts a
// print shop wants to know, said as notes that --strict lets pass.
constexpr char kNotedDrawing[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    width="120mm" height="60mm" viewBox="0 0 120 60">
  <defs>
    <linearGradient id="sky"><stop offset="0" stop-color="#fff"/><stop offset="1" stop-color="#09f"/></linearGradient>
    <filter id="blur"><feGaussianBlur stdDeviation="1"/></filter>
  </defs>
  <g inkscape:groupmode="layer" inkscape:label="Art">
    <rect id="ground" x="-3" y="-3" width="126" height="66" fill="url(#sky)"/>
    <circle id="shadow" cx="30" cy="30" r="10" fill="#333" filter="url(#blur)"/>
    <text id="title" x="60" y="30" style="font-family:'DejaVu Sans';font-size:8px">Hot &amp; fresh</text>
  </g>
</svg>
)svg";

// One output format for the notes drawing. `kinds` is the sequence of "kind" values expected in
// the report's "notes" array.
struct NotesCase {
    const char* name;
    const char* output;
    QStringList options;
    QStringList kinds;  // of the notes, in order
};

class EaselPreflightNotes : public EaselPreflight,
                            public ::testing::WithParamInterface<NotesCase> {};

TEST_P(EaselPreflightNotes, SaysWhatBecameOfTextColourAndPictures) {
    const NotesCase& c = GetParam();
    writeFile("label.svg", kNotedDrawing);
    // The case's own options come before the shared ones. The output's extension chooses between
    // PDF and SVG.
    const EaselRun r =
        job(c.options + QStringList{"--strict", "--preflight", path("report.json")}, c.output);
    ASSERT_TRUE(r.finished);
    // Notes are not warnings, so --strict still lets the run succeed.
    ASSERT_EQ(r.exitCode, 0) << "--strict lets notes pass: " << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("warning:")) << r.err.toStdString();
    // The SVG writes "&amp;", and the message quotes the text as read, "Hot & fresh".
    EXPECT_TRUE(
        r.err.contains("note: the text \"Hot & fresh\" (\"title\", font \"DejaVu Sans\") "
                       "is outlined: it prints as shapes, not as live text"))
        << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains("note: \"shadow\" (<circle> with a filter, which librsvg draws) "
                       "is bent as a picture, not as vectors"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(
        "note: \"ground\" (painted with a gradient) is bent as a picture, not as vectors"))
        << r.err.toStdString();

    // Notes go under "notes" and leave "warnings" empty. Each note must carry the level "note".
    EXPECT_TRUE(reportedWarnings().isEmpty()) << "notes are no warnings";
    const QJsonArray entries = report().value("notes").toArray();
    QStringList kinds;
    for (const QJsonValue& v : entries) {
        const QJsonObject o = v.toObject();
        EXPECT_EQ(o.value("level").toString(), "note")
            << o.value("message").toString().toStdString();
        kinds << o.value("kind").toString();
    }
    EXPECT_EQ(kinds, c.kinds);
    // The colour note appears only in the CmykPdf case. Its message names the profile that the RGB
    // colours are converted through.
    const bool cmyk = c.kinds.contains("colour");
    EXPECT_EQ(r.err.contains("note: RGB colours are converted to CMYK through the profile \""),
              cmyk)
        << r.err.toStdString();
    if (cmyk) {
        // Index 1 because, in the CmykPdf order, the colour note comes right after the
        // outlined-text note.
        const QJsonObject colour = entries[1].toObject();
        EXPECT_FALSE(colour.value("profile").toString().isEmpty());
        // The note lists the two items bent as pictures: the gradient-filled ground and the
        // filtered shadow.
        EXPECT_EQ(colour.value("pictures").toArray(), (QJsonArray{"ground", "shadow"}));
    }
}

// Three cases share one drawing. Only --color cmyk adds the "colour" note; the picture and
// outlined-text notes are the same for PDF and SVG.
INSTANTIATE_TEST_SUITE_P(
    Outputs, EaselPreflightNotes,
    ::testing::Values(NotesCase{"RgbPdf", "out.pdf", {}, {"outlined-text", "picture", "picture"}},
                      NotesCase{"CmykPdf",
                                "out.pdf",
                                {"--color", "cmyk"},
                                {"outlined-text", "colour", "picture", "picture"}},
                      NotesCase{"Svg", "out.svg", {}, {"outlined-text", "picture", "picture"}}),
    tessaly::test::caseName);

}  // namespace
}  // namespace tessaly::e2e
