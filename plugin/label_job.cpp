#include "label_job.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "host_check.h"
#include "modifiers.h"
#include "sector.h"

namespace plugin {
namespace {

using host::ArtHandle;
using host::IHost;

bool isEmpty(const Rect& r) {
    return r.x1 == r.x0 && r.y1 == r.y0;
}
bool isAllZero(const Rect& r) {
    return r.x0 == 0 && r.y0 == 0 && r.x1 == 0 && r.y1 == 0;
}

// The intersection of `a` and `b` when they overlap (touching counts), else the all-zero
// rectangle.
Rect clipTo(const Rect& a, const Rect& b) {
    const Rect cut{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                   std::min(a.y1, b.y1)};
    if (cut.x1 >= b.x0 && b.x1 >= cut.x0 && cut.y1 >= b.y0 && b.y1 >= cut.y0) {
        return cut.normalised();
    }
    return {};
}

bool contains(const Rect& outer, const Rect& inner) {
    auto inside = [&](double x, double y) {
        return x >= outer.x0 && x <= outer.x1 && y >= outer.y0 && y <= outer.y1;
    };
    return inside(inner.x0, inner.y0) && inside(inner.x1, inner.y1);
}

// nullopt for art that is hidden or locked: it counts for nothing, not even as a clip.
std::optional<Rect> visiblePart(IHost& host, ArtHandle art) {
    int32_t attr = 0;
    check(host.getArtUserAttr(art, host::ArtAttr::Locked | host::ArtAttr::Hidden, &attr),
          "Can't get the attributes of the art element");
    if (attr != 0) {
        return std::nullopt;
    }

    host::ArtType type = host::ArtType::Unknown;
    check(host.getArtType(art, &type), "Can't get the type of enveloped art");
    if (type != host::ArtType::Group) {
        Rect bounds;
        check(host.getArtBounds(art, &bounds), "Can't get the size of enveloped art");
        return bounds.normalised();
    }

    bool clipped = false;
    check(host.getGroupClipped(art, &clipped), "Can't get the clipping flag of the group");
    Rect U, C;
    ArtHandle member;
    check(host.getArtFirstChild(art, &member), "Can't get the first element of the group");
    while (member) {
        const std::optional<Rect> part = visiblePart(host, member);
        // A member that shows nothing (the all-zero rectangle, such as a group clipped away
        // entirely) must not stretch the union out to the origin.
        if (part && !isAllZero(*part)) {
            const Rect& r = *part;
            bool clipping = false;
            if (clipped && host.isArtClipping(member, &clipping) == host::kNoError && clipping) {
                C = isEmpty(C) ? r : clipTo(C, r);
            } else {
                // A clipping path is never painted itself: it only bounds what the others show.
                U = isEmpty(U) ? r
                               : Rect{std::min(U.x0, r.x0), std::min(U.y0, r.y0),
                                      std::max(U.x1, r.x1), std::max(U.y1, r.y1)}
                                     .normalised();
            }
        }
        check(host.getArtSibling(member, &member), "Can't get the next art element of the group");
    }
    if (!isEmpty(C)) {
        U = clipTo(U, C);
    }
    return U;
}

// The length of the circular arc (or straight line) from `p`, leaving along `d1`, to `q`,
// arriving along `d2`: the chord lengthened by the turn between the two directions.
double arcLength(const Point& p, const Point& d1, const Point& q, const Point& d2) {
    const double chord = std::hypot(q.x - p.x, q.y - p.y);
    const double turn = std::atan2(d1.x * d2.y - d1.y * d2.x, d1.x * d2.x + d1.y * d2.y);
    const double half = std::fabs(turn) / 2;
    return half < 1e-9 ? chord : chord * half / std::sin(half);
}

}  // namespace

Rect visibleBounds(IHost& host, ArtHandle art) {
    return visiblePart(host, art).value_or(Rect{});
}

void EnvelopeMesh::setGrid(int nu, int nv) {
    int32_t columns = 0, rows = 0;
    while (host_.getMeshSize(meshArt, &columns, &rows) == host::kNoError &&
           (columns != 1 || rows != 1)) {
        const double u = columns > 1 ? 1 : 0.5;
        const double v = rows > 1 ? 1 : 0.5;
        // A host that cannot delete would keep this loop going for ever.
        if (host_.deleteMeshGridLines(meshArt, u, v) != host::kNoError) {
            return;
        }
    }

    // Halves [lo, hi] n levels deep; returns how many lines it inserted. Lines inserted on the
    // left shift the indices of everything to their right, hence k + c1.
    auto split = [this](auto& self, bool alongU, int32_t lo, int32_t hi, int n) -> int32_t {
        if (n <= 0) {
            return 0;
        }
        int32_t k = 0;
        const double at = (lo + hi) * 0.5;
        const host::Error error =
            alongU ? host_.insertMeshU(meshArt, at, &k) : host_.insertMeshV(meshArt, at, &k);
        if (error != host::kNoError) {
            return 0;
        }
        const int32_t c1 = self(self, alongU, k - 1, k, n - 1);
        const int32_t c2 = self(self, alongU, k + c1, k + c1 + 1, n - 1);
        return c1 + c2 + 1;
    };
    split(split, true, 0, 1, nu);
    split(split, false, 0, 1, nv);
}

void EnvelopeMesh::layout(const ConeParams& params) {
    int32_t I = 0, J = 0;
    if (host_.getMeshSize(meshArt, &I, &J) != host::kNoError || I < 1 || J < 1) {
        return;
    }
    std::unique_ptr<IModifier> modifier;
    if (laidOutFlat(params)) {
        modifier = std::make_unique<FlatModifier>(I, J, R, B);
    } else {
        modifier = std::make_unique<CurveModifier>(params, I, J, R, B);
    }

    std::vector<VertexFrame> frames;
    frames.reserve(static_cast<size_t>(I + 1) * (J + 1));
    for (int32_t j = 0; j <= J; ++j) {
        for (int32_t i = 0; i <= I; ++i) {
            frames.push_back(modifier->vertex(i, j));
        }
    }
    auto at = [&](int32_t i, int32_t j) -> const VertexFrame& { return frames[j * (I + 1) + i]; };

    for (int32_t j = 0; j <= J; ++j) {
        for (int32_t i = 0; i <= I; ++i) {
            const VertexFrame& f = at(i, j);
            const Point p = f.position;
            // The tangent end a third of the way to neighbour (ni, nj), along the vertex's
            // direction (sign +1) or against it (-1); the vertex itself where there is no
            // neighbour.
            auto endTowards = [&](int32_t ni, int32_t nj, bool alongU, double sign) {
                if (ni < 0 || ni > I || nj < 0 || nj > J) {
                    return p;
                }
                const VertexFrame& n = at(ni, nj);
                const Point& dir = alongU ? f.uDir : f.vDir;
                const double third =
                    arcLength(p, dir, n.position, alongU ? n.uDir : n.vDir) / 3 * sign;
                return Point{p.x + dir.x * third, p.y + dir.y * third};
            };
            // (axis, sense, end): sense 0 points to the higher index.
            const struct {
                int32_t axis, sense;
                Point end;
            } tangents[] = {
                {0, 1, endTowards(i - 1, j, true, -1)},
                {0, 0, endTowards(i + 1, j, true, +1)},
                {1, 1, endTowards(i, j - 1, false, -1)},
                {1, 0, endTowards(i, j + 1, false, +1)},
            };

            host::MeshVertexHandle vertex;
            if (host_.getMeshVertex(meshArt, i, j, &vertex) != host::kNoError) {
                continue;
            }
            host_.setMeshVertexPoint(vertex, p);
            for (const auto& t : tangents) {
                int32_t index = -1;
                if (host_.findMeshVertexTangent(vertex, t.axis, t.sense, &index) ==
                        host::kNoError &&
                    index >= 0) {
                    host_.setMeshVertexTangentEnd(vertex, index, t.end);
                }
            }
            host_.releaseMeshVertex(vertex);
        }
    }
}

void createEnvelope(IHost& host, LabelJob& job, bool fromSelection) {
    try {
        check(host.setUndoSilent(true), "Can't silent undo/redo buffer");
        check(host.makeEnvelopeFromSelection(0xFFFF, 100, &job.envelope), "Can't create envelope");
        check(host.setArtName(job.envelope, kEnvelopeName), "Can't rename envelope");
        check(host.getEnvelopeObject(job.envelope, &job.meshArt), "Can't get mesh from envelope");
        host::ArtType type = host::ArtType::Unknown;
        check(host.getArtType(job.meshArt, &type), "Can't get mesh type");
        if (type != host::ArtType::Mesh) {
            throw Exception(0, "Envelope mesh is not a mesh");
        }

        ArtHandle contents;
        check(host.getEnvelopeContents(job.envelope, &contents), "Can't get enveloped art handle");
        Rect B;
        check(host.getArtBounds(contents, &B), "Can't get the size of enveloped art");
        B = B.normalised();

        Rect R;
        if (fromSelection) {
            R = visibleBounds(host, contents);
        } else {
            int32_t index = 0;
            check(host.getActiveArtboardIndex(&index), "Can't get the selected artboard");
            check(host.getArtboardBounds(index, &R), "Can't get the selected artboard dimensions");
            R = R.normalised();
        }
        if (!contains(B, R)) {
            B = R;
        }

        job.width = R.x1 - R.x0;
        job.height = R.y1 - R.y0;
        job.mesh = std::make_unique<EnvelopeMesh>(host, job.meshArt, R, B);
    } catch (const Exception&) {
        revertJob(host, job);
        throw;
    }
}

void finishJob(IHost& host, LabelJob& job) {
    if (job.accepted) {
        commitJob(host, job);
    } else {
        revertJob(host, job);
    }
}

void commitJob(IHost& host, LabelJob& job) {
    host.setUndoSilent(false);
    job.mesh.reset();
    job.envelope = {};
    job.meshArt = {};
}

void revertJob(IHost& host, LabelJob& job) {
    job.mesh.reset();
    if (job.envelope) {
        host.releaseEnvelope(job.envelope);
        job.envelope = {};
    }
    if (job.meshArt) {
        host.disposeArt(job.meshArt);
        job.meshArt = {};
    }
    // Also takes back the selection changes and the artboard helper path.
    host.undoChanges();
}

}  // namespace plugin
