/*
 * Gives where art lies in document points without bending anything. An envelope uses the box round
 * its mesh's vertices and their tangent handles. Other art, or an envelope whose mesh art is
 * missing or has no cells, uses its painted bounds. Hidden art has no extent.
 */
#include "canvas_extent.h"

#include "renderer.h"

namespace easel {

QRectF toQRect(const Rect& r) {
    const Rect n = r.normalised();
    return QRectF(QPointF(n.x0, n.y0), QPointF(n.x1, n.y1));
}

bool meshHull(const Document& document, const Art& envelope, Rect* hull) {
    const Art* meshArt = document.art(envelope.meshArt);
    if (!meshArt || meshArt->mesh.columns() < 1 || meshArt->mesh.rows() < 1)
        return false;
    const Mesh& mesh = meshArt->mesh;
    bool empty = true;
    // Both loops run to the count inclusive: a mesh of 2 columns and 3 rows has 3 by 4 vertices.
    for (int j = 0; j <= mesh.rows(); ++j) {
        for (int i = 0; i <= mesh.columns(); ++i) {
            const MeshVertex& v = mesh.vertex(i, j);
            unite(*hull, empty, v.p);
            for (const QPointF& t : v.tangent)
                unite(*hull, empty, t);
        }
    }
    return !empty;
}

bool extentOf(const Document& document, ArtId id, Rect* extent) {
    const Art* art = document.art(id);
    if (!art || art->hidden)
        return false;
    if (art->type == ArtType::Envelope && meshHull(document, *art, extent))
        return true;
    bool empty = true;
    *extent = paintedBounds(document, id, &empty);
    return !empty;
}

}  // namespace easel
