// The label job over Easel's document: the envelope is made and laid out by the plug-in's own
// code, then Easel bends the artwork through the mesh, and the bent artwork is compared with
// the exact unrolled cone.

#include "label_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "case_name.h"
#include "document.h"
#include "easel_host.h"
#include "near.h"
#include "recording_sink.h"
#include "warp.h"

namespace plugin {
namespace {

using easel::Anchor;
using easel::Art;
using easel::ArtId;
using easel::Document;
using easel::EaselHost;
using tessaly::test::RecordingSink;

Art pathArt(std::vector<QPointF> points, bool closed) {
    Art a;
    a.type = host::ArtType::Path;
    for (const QPointF& p : points)
        a.anchors.push_back(Anchor{p, p, p, true});
    a.closed = closed;
    return a;
}

// A flat artwork of short horizontal and vertical ticks spread over `frame` (margins
// included), inside a rectangle covering `frame`; with `clip` the group is clipped to `label`.
struct Artwork {
    struct Tick {
        QPointF from, to;
        bool horizontal;
    };
    std::vector<Tick> ticks;
    ArtId group = easel::kNoArt;
};

Artwork drawTicks(Document& doc, ArtId layerGroup, const Rect& frame, const Rect& label,
                  bool clip) {
    Artwork artwork;
    Art group;
    group.type = host::ArtType::Group;
    group.clipped = clip;
    group.selected = true;
    artwork.group = doc.addArt(layerGroup, group);
    if (clip) {
        Art clipPath = pathArt({{label.x0, label.y0},
                                {label.x1, label.y0},
                                {label.x1, label.y1},
                                {label.x0, label.y1}},
                               true);
        clipPath.clipping = true;
        doc.addArt(artwork.group, clipPath);
    }
    doc.addArt(artwork.group, pathArt({{frame.x0, frame.y0},
                                       {frame.x1, frame.y0},
                                       {frame.x1, frame.y1},
                                       {frame.x0, frame.y1}},
                                      true));
    // Off the grid lines on purpose: the mesh is exact at its vertices anyway.
    constexpr int kAcross = 13, kUp = 7;
    for (int k = 0; k < kAcross; ++k) {
        for (int l = 0; l < kUp; ++l) {
            const double x = frame.x0 + frame.width() * (k + 0.37) / kAcross;
            const double y = frame.y0 + frame.height() * (l + 0.29) / kUp;
            const QPointF from(x, y);
            const QPointF right(x + frame.width() / kAcross * 0.6, y);
            const QPointF up(x, y + frame.height() / kUp * 0.6);
            artwork.ticks.push_back({from, right, true});
            artwork.ticks.push_back({from, up, false});
            doc.addArt(artwork.group, pathArt({from, right}, false));
            doc.addArt(artwork.group, pathArt({from, up}, false));
        }
    }
    return artwork;
}

// Where a point of the flat label lands on the unrolled cone: at the angle x * theta / W from
// the label's centre line, and |Rb| + (y - R.y0) from the apex when the cone widens upward,
// |Rb| - (y - R.y0) when it narrows. Computed from the container, not from the plug-in.
struct Sector {
    Sector(const ConeParams& p, const Rect& labelRect)
        : flat(std::fabs(p.diameterTop - p.diameterBottom) < 0.01), R(labelRect) {
        if (flat)
            return;
        const double a = p.diameterTop / 2, b = p.diameterBottom / 2;
        widening = a > b;
        const double s = std::fabs(a - b) / R.height();
        const double Rt = a / s, Rb = b / s;
        const double f = p.alignment == fxpipe::Top      ? Rt
                         : p.alignment == fxpipe::Bottom ? Rb
                                                         : (Rt + Rb) / 2;
        theta = R.width() / f;
        rb = Rb;
        apex = {(R.x0 + R.x1) / 2, widening ? R.y0 - Rb : R.y0 + Rb};
    }

    QPointF exact(const QPointF& p) const {
        if (flat)
            return p;
        const double phi = (p.x() - apex.x()) * theta / R.width();
        const double rho = rhoAt(p.y());
        return {apex.x() + rho * std::sin(phi),
                apex.y() + (widening ? 1 : -1) * rho * std::cos(phi)};
    }
    double rhoAt(double y) const { return widening ? rb + (y - R.y0) : rb - (y - R.y0); }
    double phiAt(double x) const { return (x - apex.x()) * theta / R.width(); }

    // How far a bent point lies from the image of the horizontal line at height y, and from
    // the image of the vertical line at x.
    double offHorizontal(const QPointF& q, double y) const {
        if (flat)
            return std::fabs(q.y() - y);
        return std::fabs(std::hypot(q.x() - apex.x(), q.y() - apex.y()) - rhoAt(y));
    }
    double offVertical(const QPointF& q, double x) const {
        if (flat)
            return std::fabs(q.x() - x);
        const double phi = phiAt(x);
        const QPointF dir(std::sin(phi), (widening ? 1 : -1) * std::cos(phi));
        const QPointF d = q - apex;
        return std::fabs(d.x() * dir.y() - d.y() * dir.x());
    }

    bool flat;
    Rect R;
    bool widening = true;
    double theta = 0, rb = 0;
    QPointF apex;
};

struct ProofCase {
    const char* name;
    double top, bottom;
    fxpipe::eAlignment alignment;
    bool clip;  // the label is a clip group's visible part, with asymmetric margins around it
};
void PrintTo(const ProofCase& c, std::ostream* out) {
    *out << c.name;
}

class LabelProof : public ::testing::TestWithParam<ProofCase> {};

// The promise of the product: the label wraps without distortion.
TEST_P(LabelProof, BentArtworkLiesOnTheUnrolledCone) {
    const ProofCase& c = GetParam();
    const Rect frame = c.clip ? Rect{0, 0, 250, 80} : Rect{0, 0, 240, 60};
    const Rect label = c.clip ? Rect{20, 10, 220, 60} : frame;

    Document doc;
    const easel::LayerId layer = doc.addLayer("Layer 1");
    const Artwork artwork = drawTicks(doc, doc.layer(layer)->group, frame, label, c.clip);
    EaselHost host;
    host.setDocument(&doc);
    doc.beginCommand();

    LabelJob job;
    createEnvelope(host, job, true);
    ASSERT_TRUE(job.mesh);
    EXPECT_POINT_NEAR((Point{job.mesh->R.x0, job.mesh->R.y0}), (Point{label.x0, label.y0}), 1e-9);
    EXPECT_POINT_NEAR((Point{job.mesh->R.x1, job.mesh->R.y1}), (Point{label.x1, label.y1}), 1e-9);
    const ConeParams params{c.top, c.bottom, c.alignment};
    ConeCheck check;
    checkCone(job.width, job.height, params, check);
    job.mesh->setGrid(4, 3);
    job.mesh->layout(params);

    const Art* envelope = doc.art(EaselHost::idOf(job.envelope));
    ASSERT_NE(envelope, nullptr);
    const easel::Mesh& mesh = doc.art(envelope->meshArt)->mesh;
    ASSERT_EQ(mesh.columns(), 16);
    ASSERT_EQ(mesh.rows(), 8);
    const easel::MeshMap map(mesh, doc.bounds(envelope->contents));

    // The ticks, bent exactly as Easel draws and writes them.
    RecordingSink bent;
    easel::WarpingSink warp(map, bent);
    for (const Artwork::Tick& t : artwork.ticks) {
        warp.moveTo(t.from);
        warp.lineTo(t.to);
    }
    warp.flush();
    ASSERT_EQ(bent.subpaths.size(), artwork.ticks.size());

    const Sector sector(params, label);
    constexpr double kTolerance = 0.05;
    for (size_t k = 0; k < artwork.ticks.size(); ++k) {
        const Artwork::Tick& t = artwork.ticks[k];
        const auto& out = bent.subpaths[k];
        SCOPED_TRACE(::testing::Message()
                     << "tick from (" << t.from.x() << ", " << t.from.y() << ")");
        EXPECT_POINT_NEAR(out.start, sector.exact(t.from), kTolerance);
        EXPECT_POINT_NEAR(out.end(), sector.exact(t.to), kTolerance);
        double worst = 0;
        for (const easel::Cubic& piece : out.pieces) {
            for (int n = 0; n <= 16; ++n) {
                const QPointF q = piece.at(n / 16.0);
                worst = std::max(worst, t.horizontal ? sector.offHorizontal(q, t.from.y())
                                                     : sector.offVertical(q, t.from.x()));
            }
        }
        EXPECT_LE(worst, kTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cones, LabelProof,
    ::testing::Values(ProofCase{"widening, top", 160, 100, fxpipe::Top, false},
                      ProofCase{"widening, middle", 160, 100, fxpipe::Middle, false},
                      ProofCase{"widening, bottom", 160, 100, fxpipe::Bottom, false},
                      ProofCase{"narrowing, top", 100, 160, fxpipe::Top, false},
                      ProofCase{"narrowing, middle", 100, 160, fxpipe::Middle, false},
                      ProofCase{"narrowing, bottom", 100, 160, fxpipe::Bottom, false},
                      ProofCase{"clip group, widening, middle", 140, 90, fxpipe::Middle, true},
                      ProofCase{"clip group, narrowing, bottom", 90, 140, fxpipe::Bottom, true},
                      ProofCase{"clip group, equal diameters", 120, 120, fxpipe::Top, true},
                      ProofCase{"equal diameters", 120, 120, fxpipe::Middle, false}),
    tessaly::test::caseName);

}  // namespace
}  // namespace plugin
