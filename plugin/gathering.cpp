/*
 * Builds the selection the envelope works on and inspects it for images that stay flat. In
 * artboard mode, prepareArtboardSelection reads the active artboard's rectangle and walks each
 * visible, editable layer, clearing its selection. It hands each top-level art to selectInRect,
 * which recurses into groups and selects what overlaps. It then adds a selected, invisible
 * rectangle covering the artboard above the first selected art. Every host call there goes through
 * check with the text to report when it fails. scanSelection and warningText only read and never
 * raise.
 */
#include "gathering.h"

#include <algorithm>

#include "exception.h"
#include "host_check.h"

namespace plugin {

using host::ArtAttr;
using host::ArtHandle;
using host::ArtType;
using host::IHost;

namespace {

// The helper has no fill, no stroke and zero opacity, so it is invisible. Being selected, it makes
// the envelope's input span the whole artboard.
void addBoundariesHelper(IHost& host, ArtHandle above, const Rect& A) {
    ArtHandle helper;
    check(host.newPathArt(host::PaintOrder::Above, above, &helper),
          "Can't create artwork boundaries helper object");
    host.setArtName(helper, kBoundariesHelperName);  // only a label for the user

    // On the normalised A, the corners run bottom-left, bottom-right, top-right, top-left. Each
    // segment puts both control points on its anchor, so the edges are straight.
    const Point corners[] = {{A.x0, A.y0}, {A.x1, A.y0}, {A.x1, A.y1}, {A.x0, A.y1}};
    host::PathSegment segments[4];
    for (int k = 0; k < 4; ++k) {
        segments[k] = {corners[k], corners[k], corners[k], true};
    }
    check(host.setPathSegments(helper, 0, 4, segments),
          "Can't add segments to the artwork boundaries helper object");
    check(host.setPathClosed(helper, true),
          "Can't make the artwork boundaries helper object closed");

    host::PathStyle style;
    style.fillPaint = false;
    style.strokePaint = false;
    style.fill = {host::ColorKind::None, 0, 0, 0};
    style.stroke = {host::ColorKind::None, 0, 0, 0};
    style.fillOpacity = 0;
    style.strokeOpacity = 0;
    style.resolution = 800;
    check(host.setPathStyle(helper, style),
          "Can't configure the artwork boundaries helper object styles");
    check(host.setArtUserAttr(helper, ArtAttr::Selected, ArtAttr::Selected),
          "Can't add the artwork boundaries helper object to selection");
}

}  // namespace

void prepareArtboardSelection(IHost& host) {
    int32_t index = 0;
    check(host.getActiveArtboardIndex(&index), "Can't get the active artboard");
    Rect A;
    check(host.getArtboardBounds(index, &A), "Can't get the dimensions of the active artboard");
    // Normalising lets selectInRect's overlap test rely on x0 <= x1 and y0 <= y1.
    A = A.normalised();

    int32_t layers = 0;
    check(host.countLayers(&layers), "Can't get the number of layers of the current document");
    for (int32_t n = 0; n < layers; ++n) {
        host::LayerHandle layer;
        check(host.getNthLayer(n, &layer), "Can't get the layer of the current document");
        bool visible = false, editable = false;
        check(host.getLayerVisible(layer, &visible), "Can't check if the layer is visible");
        check(host.getLayerEditable(layer, &editable), "Can't check if the layer is editable");
        // Hidden or locked layers are skipped whole: their art is neither cleared nor selected.
        if (!visible || !editable) {
            continue;
        }
        check(host.deselectArtOnLayer(layer), "Can't remove artwork selection for layer");
        ArtHandle group;
        check(host.getFirstArtOfLayer(layer, &group), "Can't get the layer group");
        // The layer's first art is its group. Clearing the group's own flag leaves only the
        // members chosen below selected.
        check(host.setArtUserAttr(group, ArtAttr::Selected, 0),
              "Can't reset the layer group selection");
        ArtHandle member;
        check(host.getArtFirstChild(group, &member), "Can't get the first art of layer");
        // The walk ends when getArtSibling yields a null handle.
        while (member) {
            selectInRect(host, member, A);
            check(host.getArtSibling(member, &member),
                  "Can't get the next artwork element of the layer");
        }
    }

    host::ArtSetHandle set;
    check(host.newArtSet(&set), "Can't create art set");
    check(host.selectedArtSet(set), "Can't get selected artwork");
    int32_t count = 0;
    check(host.countArtSet(set, &count), "Can't get the number of selected elements");
    if (count == 0) {
        // The set is disposed before raising, because the throw skips the dispose below. Code 0
        // shows the text as it stands.
        host.disposeArtSet(set);
        throw Exception(0, "There is no artwork in the current artboard");
    }
    ArtHandle first;
    // The helper is painted above the first element of the selected set.
    check(host.indexArtSet(set, 0, &first), "Can't get layer artwork element");
    check(host.disposeArtSet(set), "Can't delete artwork set");

    addBoundariesHelper(host, first, A);
}

bool selectInRect(IHost& host, ArtHandle art, const Rect& A) {
    int32_t attr = 0;
    check(host.getArtUserAttr(art, ArtAttr::Locked | ArtAttr::Hidden, &attr),
          "Can't get the artwork attributes");
    // Locked or hidden art keeps whatever selection flag it had.
    if (attr != 0) {
        return false;
    }
    Rect b;
    check(host.getArtBounds(art, &b), "Can't get the artwork dimensions");
    b = b.normalised();
    // Closed intervals, so touching edges count. With A spanning x 0..100 and b spanning x
    // 100..150, 100 >= 100 and 150 >= 0, so b overlaps.
    if (!(A.x1 >= b.x0 && b.x1 >= A.x0 && A.y1 >= b.y0 && b.y1 >= A.y0)) {
        check(host.setArtUserAttr(art, ArtAttr::Selected, 0), "Can't reset the artwork selection");
        return false;
    }

    ArtType type = ArtType::Unknown;
    check(host.getArtType(art, &type), "Can't get the artwork type");
    if (type != ArtType::Group) {
        check(host.setArtUserAttr(art, ArtAttr::Selected, ArtAttr::Selected),
              "Can't set the artwork selection");
        return true;
    }

    // The group is cleared first and marked selected only if some member overlaps. An empty group
    // still returns true but stays unselected.
    check(host.setArtUserAttr(art, ArtAttr::Selected, 0), "Can't reset the group selection");
    ArtHandle member;
    check(host.getArtFirstChild(art, &member), "Can't get the first artwork element of a group");
    if (!member) {
        return true;
    }
    bool any = false;
    while (member) {
        // The recursive call comes before || so every member is visited even after a hit.
        any = selectInRect(host, member, A) || any;
        check(host.getArtSibling(member, &member), "Can't get the next artwork element of a group");
    }
    if (any) {
        check(host.setArtUserAttr(art, ArtAttr::Selected, ArtAttr::Selected),
              "Can't set the artwork selection");
    }
    return true;
}

SelectionScan scanSelection(IHost& host) {
    ArtHandle* arts = nullptr;
    int32_t count = 0;
    // A failed query gives the default: proceed, no warning.
    if (host.getSelectedArt(&arts, &count) != host::kNoError) {
        return {};
    }
    int linked = 0, other = 0;
    bool monochrome = false;
    for (int32_t k = 0; k < count; ++k) {
        ArtType type = ArtType::Unknown;
        // Art whose type cannot be read is neither counted nor blocks.
        if (host.getArtType(arts[k], &type) != host::kNoError) {
            continue;
        }
        if (type == ArtType::Placed) {
            ++linked;
            continue;
        }
        if (type == ArtType::Group) {
            continue;
        }
        // One-bit rasters are counted and then taken back, so other counts only art the envelope
        // can bend. A lone one-bit raster ends at other 0 and gives {false, Monochrome}. A placed
        // image plus a path gives {true, Linked}.
        ++other;
        host::RasterRecord record;
        if (type == ArtType::Raster && host.getRasterRecord(arts[k], &record) == host::kNoError &&
            record.bitsPerPixel == 1) {
            monochrome = true;
            --other;
        }
    }
    // The array getSelectedArt returned is handed back to the host.
    host.freeArtArray(arts);

    // Linked images outrank monochrome ones when both are present.
    if (linked > 0) {
        return {other > 0, ImageWarning::Linked};
    }
    if (monochrome) {
        return {other > 0, ImageWarning::Monochrome};
    }
    return {};
}

WarningText warningText(ImageWarning warning) {
    switch (warning) {
        case ImageWarning::Linked:
            return {"Linked Images Detected",
                    "The artwork you selected contains linked images.\n\nUnfortunately, Adobe "
                    "Illustrator does not support linked images distortion, so they will be left "
                    "flat.\n\nConsider embedding the images to fix this."};
        case ImageWarning::Monochrome:
            return {"Monochrome Images Detected",
                    "The artwork you selected contains monochrome images.\n\nUnfortunately, Adobe "
                    "Illustrator does not support monochrome images distortion, so they will be "
                    "left flat.\n\nConsider converting the images to full-color to fix this."};
        case ImageWarning::None:
            break;
    }
    // None, and any value outside the enum, give two empty strings.
    return {"", ""};
}

}  // namespace plugin
