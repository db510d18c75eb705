// `easel --batch ... --release` through the real program: a label made by a real job (with its
// bleed) gives its flat art back, and art without a label is refused.

#include <gtest/gtest.h>

#include <QFile>

#include <ostream>

#include "batch.h"
#include "case_name.h"
#include "document.h"
#include "easel_program.h"
#include "svg.h"

namespace tessaly::e2e {
namespace {

// Writes a 120 by 80 mm drawing into the test's folder, runs one real batch job that bends it into
// a label with a 3 mm bleed, then releases that label and reads the flat file back. The check is
// that no envelope, mesh, bleed clip or artboard helper survives, and that the box keeps its 100
// by 40 mm size. A parameterised suite runs release jobs that must be refused and checks the exit
// code, a piece of the message on standard error, and that no output file appears.
constexpr char kDrawing[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    width="120mm" height="80mm" viewBox="0 0 120 80">
  <g inkscape:groupmode="layer" inkscape:label="Art">
    <rect id="box" x="10" y="20" width="100" height="40" fill="#2a6fb0"/>
    <circle id="dot" cx="60" cy="40" r="10" fill="#c03030"/>
  </g>
</svg>
)svg";

// Points per millimetre (72 points an inch over 25.4 mm), so the 100 mm box should read back about
// 283.46 points wide.
constexpr double kMm = 72 / 25.4;

class EaselRelease : public EaselProgram {
protected:
    void SetUp() override {
        EaselProgram::SetUp();
        // Every test here and in EaselReleaseRefuses, which derives from this fixture, starts from
        // this same drawing file.
        writeFile("drawing.svg", kDrawing);
    }

    // A failed read marks the test failed without stopping it, and the document is returned as
    // readSvgFile left it.
    easel::Document read(const QString& name) {
        easel::Document doc;
        QString error;
        EXPECT_TRUE(easel::readSvgFile(path(name), &doc, &error)) << error.toStdString();
        return doc;
    }
};

// Keeps the last art in walk order whose name matches, so with duplicate names the later one wins;
// null when none matches.
const easel::Art* named(const easel::Document& doc, const QString& name) {
    const easel::Art* found = nullptr;
    doc.walk([&](const easel::Art& a) {
        if (a.name == name)
            found = &a;
        return true;
    });
    return found;
}

TEST_F(EaselRelease, ALabelWithBleedGivesItsFlatArtBack) {
    // The top and bottom differ, so the label is bent rather than left a rectangle, and the bleed
    // adds the clipping that the release must remove.
    const EaselRun job = run({"--batch", path("drawing.svg"), "--artboard", "--top", "80mm",
                              "--bottom", "60mm", "--bleed", "3mm", "--output", path("label.svg")});
    ASSERT_EQ(job.exitCode, easel::kExitCommitted) << job.err.toStdString();

    // The release selects the art named "Tessaly" in the label file that the first job wrote.
    const EaselRun released = run({"--batch", path("label.svg"), "--select", "Tessaly", "--release",
                                   "--output", path("flat.svg")});
    ASSERT_EQ(released.exitCode, easel::kExitCommitted) << released.err.toStdString();
    EXPECT_TRUE(released.err.contains("released 1 label")) << released.err.toStdString();

    const easel::Document flat = read("flat.svg");
    int envelopes = 0, meshes = 0;
    // Each comparison adds as 0 or 1, so these count the envelopes and meshes anywhere in the
    // document.
    flat.walk([&](const easel::Art& a) {
        envelopes += a.type == plugin::host::ArtType::Envelope;
        meshes += a.type == plugin::host::ArtType::Mesh;
        return true;
    });
    EXPECT_EQ(envelopes, 0);
    EXPECT_EQ(meshes, 0);
    // Neither the bleed's clipping nor the artboard's helper outlives the label.
    EXPECT_EQ(named(flat, "Bleed"), nullptr);
    EXPECT_EQ(named(flat, "Artboard Boundaries Helper"), nullptr);
    const easel::Art* box = named(flat, "box");
    ASSERT_NE(box, nullptr);
    bool empty = true;
    // The bounds call sets `empty` when the box has no extent; the assertion below guards the size
    // checks.
    const easel::Rect b = flat.bounds(box->id, &empty);
    ASSERT_FALSE(empty);
    EXPECT_NEAR(b.width(), 100 * kMm, 0.05);
    EXPECT_NEAR(b.height(), 40 * kMm, 0.05);
    EXPECT_NE(named(flat, "dot"), nullptr);
}

// One refused release: `name` labels the case, `exitCode` is the expected exit status and
// `message` must appear somewhere in standard error.
struct RefusedRelease {
    const char* name;
    QStringList arguments;  // after the input and before --output
    int exitCode;
    const char* message;
};

// Google Test prints a parameter with this, so a failure shows the case's name and its arguments
// joined by spaces.
void PrintTo(const RefusedRelease& c, std::ostream* os) {
    *os << c.name << ": " << c.arguments.join(' ').toStdString();
}

class EaselReleaseRefuses : public EaselRelease,
                            public ::testing::WithParamInterface<RefusedRelease> {};

TEST_P(EaselReleaseRefuses, WithAMessageAndWritesNothing) {
    const RefusedRelease& c = GetParam();
    // The input is always the plain drawing, which holds no label, so each case's arguments alone
    // decide the refusal.
    const EaselRun r = run(QStringList{"--batch", path("drawing.svg")} + c.arguments +
                           QStringList{"--output", path("out.svg")});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("out.svg")));
}

// Two cases select art that is missing or holds no label and expect kExitInput; two add an option
// the release does not take and expect kExitUsage.
INSTANTIATE_TEST_SUITE_P(Cases, EaselReleaseRefuses,
                         ::testing::Values(RefusedRelease{"ArtWithoutALabel",
                                                          {"--select", "box", "--release"},
                                                          easel::kExitInput,
                                                          "holds no bent label"},
                                           RefusedRelease{"MissingArt",
                                                          {"--select", "nothing", "--release"},
                                                          easel::kExitInput,
                                                          "no art named 'nothing'"},
                                           RefusedRelease{
                                               "Diameters",
                                               {"--select", "box", "--release", "--top", "80mm"},
                                               easel::kExitUsage,
                                               "takes no --top"},
                                           RefusedRelease{"Artboard",
                                                          {"--artboard", "--release"},
                                                          easel::kExitUsage,
                                                          "takes no --artboard"}),
                         tessaly::test::caseName);

}  // namespace
}  // namespace tessaly::e2e
