// The plug-in module inside Easel with the real application as its child, played by the
// application's own scripted mode: the label window's road without a window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "easel_driver.h"

namespace tessaly::e2e {
namespace {

using ::testing::IsEmpty;

constexpr char kFromSelection[] = "Make From Selection...";

// The length of the mesh's top edge, along its curves.
double topEdgeLength(const easel::Mesh& mesh) {
    double length = 0;
    for (int i = 0; i < mesh.columns(); ++i) {
        const easel::Cubic side = mesh.sideU(i, mesh.rows());
        for (int k = 0; k < 32; ++k) {
            const QPointF a = side.at(k / 32.0), b = side.at((k + 1) / 32.0);
            length += std::hypot(b.x() - a.x(), b.y() - a.y());
        }
    }
    return length;
}

// A 144 x 72 point box, selected, in a document measured in millimetres.
class AppJob : public ::testing::Test {
protected:
    void SetUp() override {
        // The application keeps its log in the user's temporary folder: one of its own here.
        setenv("TMPDIR", Dist::instance().root.c_str(), 1);
        driver.addRectangle("box", 0, 0, 144, 72);
        driver.addArtboard("Page", {-28, -14, 172, 86});
        driver.chooseArtboard(0);
        driver.select({"box"});
        driver.document.setRulerUnits(plugin::host::RulerUnit::Millimeters);
        before = driver.document.state();
    }

    EaselDriver driver;
    easel::DocumentState before;
};

TEST_F(AppJob, CommitKeepsTheEnvelopeOnTheScriptedCone) {
    ASSERT_TRUE(driver.run(kFromSelection, "top=120pt; bottom=100pt; align=top; commit"));

    EXPECT_THAT(driver.alerts, IsEmpty());
    ASSERT_EQ(driver.envelopes().size(), 1u);
    EXPECT_EQ(driver.envelopes()[0]->name, "Tessaly");
    const easel::Mesh& mesh = driver.document.art(driver.envelopes()[0]->meshArt)->mesh;
    EXPECT_EQ(mesh.columns(), 16);
    EXPECT_EQ(mesh.rows(), 8);
    // Fitted to the top edge: the label's width runs along it, bent.
    EXPECT_NEAR(topEdgeLength(mesh), 144, 0.05);
    EXPECT_NE(mesh.vertex(0, 8).p.y(), mesh.vertex(8, 8).p.y());
    EXPECT_TRUE(driver.document.canUndo());
}

TEST_F(AppJob, CancelRestoresTheDocumentExactly) {
    ASSERT_TRUE(driver.run(kFromSelection, "top=50mm; bottom=40mm; align=middle; cancel"));
    EXPECT_THAT(driver.alerts, IsEmpty());
    EXPECT_TRUE(driver.envelopes().empty());
    EXPECT_TRUE(driver.document.state() == before);
    EXPECT_FALSE(driver.document.canUndo());
}

// The plug-in refuses the cone; the application never commits a refused job.
TEST_F(AppJob, RefusedParametersAreNotCommitted) {
    ASSERT_TRUE(driver.run(kFromSelection, "top=400pt; bottom=100pt; commit"));
    EXPECT_THAT(driver.alerts, IsEmpty());
    EXPECT_TRUE(driver.document.state() == before);
}

}  // namespace
}  // namespace tessaly::e2e
