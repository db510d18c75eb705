/*
 * Holds the document state: arts in a map keyed by id, layers that each own a parentless group
 * art, and artboards. It also builds, links and walks the art tree, and keeps undo history. An
 * art's parent field and its parent's member list are kept in step by attach and detach. Envelopes
 * are the exception: their contents and mesh point to the envelope as parent through dedicated
 * fields, without being listed as members. Every change belongs inside beginCommand/endCommand.
 * The outermost begin snapshots the whole state, and the end pushes that snapshot onto the undo
 * stack if the state changed.
 */
#include "document.h"

#include <algorithm>
#include <functional>
#include <set>

namespace easel {

using namespace plugin::host;

namespace {

// Only the kind and the three channels count toward equality here.
bool sameColor(const Color& a, const Color& b) {
    return a.kind == b.kind && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool sameStyle(const PathStyle& a, const PathStyle& b) {
    return a.fillPaint == b.fillPaint && sameColor(a.fill, b.fill) && a.evenOdd == b.evenOdd &&
           a.fillOpacity == b.fillOpacity && a.strokePaint == b.strokePaint &&
           sameColor(a.stroke, b.stroke) && a.strokeWidth == b.strokeWidth &&
           a.strokeOpacity == b.strokeOpacity && a.lineCap == b.lineCap &&
           a.lineJoin == b.lineJoin && a.miterLimit == b.miterLimit && a.resolution == b.resolution;
}

bool sameRect(const Rect& a, const Rect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

}  // namespace

bool operator==(const Art& a, const Art& b) {
    return a.id == b.id && a.type == b.type && a.parent == b.parent && a.name == b.name &&
           a.selected == b.selected && a.locked == b.locked && a.hidden == b.hidden &&
           a.members == b.members && a.clipped == b.clipped && a.anchors == b.anchors &&
           a.closed == b.closed && a.clipping == b.clipping && sameStyle(a.style, b.style) &&
           a.frame == b.frame && a.toDocument == b.toDocument && a.aspect == b.aspect &&
           a.href == b.href && a.data == b.data && a.mimeType == b.mimeType &&
           a.bitsPerPixel == b.bitsPerPixel && a.pixelWidth == b.pixelWidth &&
           a.pixelHeight == b.pixelHeight && a.mesh == b.mesh && a.contents == b.contents &&
           a.meshArt == b.meshArt && a.envelopeOptions == b.envelopeOptions &&
           a.fidelity == b.fidelity && a.note == b.note && a.opacity == b.opacity &&
           a.blend == b.blend && a.isolated == b.isolated && a.paints == b.paints &&
           a.text == b.text && a.source == b.source && a.defs == b.defs;
}

// The arts are compared entry by entry with Art's operator==. Layers and artboards must match in
// the same order.
bool operator==(const DocumentState& a, const DocumentState& b) {
    if (a.arts != b.arts || a.layers.size() != b.layers.size() ||
        a.artboards.size() != b.artboards.size() || a.activeArtboard != b.activeArtboard ||
        a.rulerUnits != b.rulerUnits)
        return false;
    for (size_t i = 0; i < a.layers.size(); ++i) {
        const Layer &x = a.layers[i], &y = b.layers[i];
        if (x.id != y.id || x.name != y.name || x.visible != y.visible ||
            x.editable != y.editable || x.printed != y.printed || x.group != y.group)
            return false;
    }
    for (size_t i = 0; i < a.artboards.size(); ++i) {
        if (a.artboards[i].name != b.artboards[i].name ||
            !sameRect(a.artboards[i].bounds, b.artboards[i].bounds))
            return false;
    }
    return true;
}

// Arts and layers draw ids from one counter, so it must start past the largest id of either kind.
Document::Document(DocumentState state) : state_(std::move(state)) {
    for (const auto& entry : state_.arts)
        nextId_ = std::max(nextId_, entry.first + 1);
    for (const Layer& l : state_.layers)
        nextId_ = std::max(nextId_, l.id + 1);
}

// --- Looking things up ---------------------------------------------------------------------

const Art* Document::art(ArtId id) const {
    auto it = state_.arts.find(id);
    return it == state_.arts.end() ? nullptr : &it->second;
}

Art* Document::art(ArtId id) {
    auto it = state_.arts.find(id);
    return it == state_.arts.end() ? nullptr : &it->second;
}

// This is a linear scan, since layers are kept in paint order in a vector.
const Layer* Document::layer(LayerId id) const {
    for (const Layer& l : state_.layers)
        if (l.id == id)
            return &l;
    return nullptr;
}

Layer* Document::layer(LayerId id) {
    return const_cast<Layer*>(static_cast<const Document*>(this)->layer(id));
}

// Climbs parent links to the root, then finds the layer whose group is that root. An art whose
// root is not a layer group gives nullptr.
const Layer* Document::layerOf(ArtId id) const {
    const Art* a = art(id);
    while (a && a->parent != kNoArt)
        a = art(a->parent);
    if (!a)
        return nullptr;
    for (const Layer& l : state_.layers)
        if (l.group == a->id)
            return &l;
    return nullptr;
}

// Envelope contents and meshes name the envelope as parent but are not among its members, so they
// give -1, as does an art with no parent.
int Document::indexInParent(ArtId id) const {
    const Art* a = art(id);
    const Art* p = a ? art(a->parent) : nullptr;
    if (!p)
        return -1;
    auto it = std::find(p->members.begin(), p->members.end(), id);
    return it == p->members.end() ? -1 : static_cast<int>(it - p->members.begin());
}

// --- Building ------------------------------------------------------------------------------

LayerId Document::addLayer(const QString& name) {
    // The layer's group is made by createArt and stays parentless, which is how collectSelection
    // and layerOf recognise it.
    Layer l;
    l.id = nextId_++;
    l.name = name;
    Art group;
    group.type = ArtType::Group;
    l.group = createArt(group);
    state_.layers.push_back(l);
    return l.id;
}

// The prototype's id, parent and members are overwritten, so a copied art never claims another
// art's children. Other links, such as contents, are kept as given.
ArtId Document::createArt(Art prototype) {
    prototype.id = nextId_++;
    prototype.parent = kNoArt;
    prototype.members.clear();
    const ArtId id = prototype.id;
    state_.arts.emplace(id, std::move(prototype));
    return id;
}

// Refuses any container that is missing or not a container. An index of -1 or one past the end
// appends.
ArtId Document::addArt(ArtId container, Art prototype, int index) {
    const Art* c = art(container);
    if (!c || !c->isContainer())
        return kNoArt;
    const ArtId id = createArt(std::move(prototype));
    attach(id, container, index);
    return id;
}

// Detaching first keeps an art in at most one member list. An out-of-range index appends. For
// example, attaching to a container with three members at index 7 puts the art at index 3.
bool Document::attach(ArtId id, ArtId container, int index) {
    Art* a = art(id);
    Art* c = art(container);
    if (!a || !c || !c->isContainer() || id == container)
        return false;
    detach(id);
    auto& m = c->members;
    if (index < 0 || index > static_cast<int>(m.size()))
        index = static_cast<int>(m.size());
    m.insert(m.begin() + index, id);
    a->parent = container;
    return true;
}

void Document::detach(ArtId id) {
    Art* a = art(id);
    if (!a)
        return;
    if (Art* p = art(a->parent)) {
        auto& m = p->members;
        m.erase(std::remove(m.begin(), m.end(), id), m.end());
    }
    a->parent = kNoArt;
}

// Groups the ids by parent, then makes one remove_if pass per parent. Missing ids are skipped.
void Document::detach(const std::vector<ArtId>& ids) {
    // Erasing from a member list one id at a time is linear each: thousands of paths put into
    // one envelope would cost the square of their number.
    std::map<ArtId, std::set<ArtId>> leaving;
    for (ArtId id : ids) {
        Art* a = art(id);
        if (!a)
            continue;
        if (a->parent != kNoArt)
            leaving[a->parent].insert(id);
        a->parent = kNoArt;
    }
    for (const auto& entry : leaving) {
        // A named reference, not the pair's binding: C++17 lets no lambda capture a binding.
        const std::set<ArtId>& gone = entry.second;
        if (Art* p = art(entry.first)) {
            auto& m = p->members;
            m.erase(
                std::remove_if(m.begin(), m.end(), [&](ArtId id) { return gone.count(id) > 0; }),
                m.end());
        }
    }
}

// Recursively erases the art, its members, and an envelope's contents and mesh, which are reached
// only through those fields. It does not unlink the art from its parent; dispose detaches first.
void Document::eraseTree(ArtId id) {
    const Art* a = art(id);
    if (!a)
        return;
    const std::vector<ArtId> members = a->members;
    const ArtId contents = a->contents, meshArt = a->meshArt;
    for (ArtId m : members)
        eraseTree(m);
    if (a->type == ArtType::Envelope) {
        eraseTree(contents);
        eraseTree(meshArt);
    }
    state_.arts.erase(id);
}

// A layer's group, or an envelope's contents or mesh, cannot be disposed of on its own; each gives
// kStateError.
Error Document::dispose(ArtId id) {
    const Art* a = art(id);
    if (!a)
        return kBadHandleError;
    for (const Layer& l : state_.layers)
        if (l.group == id)
            return kStateError;
    const Art* p = art(a->parent);
    if (p && p->type == ArtType::Envelope)
        return kStateError;
    detach(id);
    eraseTree(id);
    return kNoError;
}

// Members later in a list paint above earlier ones. So with prep at index 2, Above inserts at 3
// and Below at 2, while InsideTop appends and InsideBottom inserts at 0.
Error Document::placeNew(ArtType type, PaintOrder order, ArtId prep, ArtId* made) {
    const Art* p = art(prep);
    if (!p)
        return kBadHandleError;
    ArtId container = kNoArt;
    int index = -1;
    switch (order) {
        case PaintOrder::Above:
        case PaintOrder::Below: {
            const Art* parent = art(p->parent);
            if (!parent || !parent->isContainer())
                return kBadArgumentError;
            container = parent->id;
            index = indexInParent(prep) + (order == PaintOrder::Above ? 1 : 0);
            break;
        }
        case PaintOrder::InsideTop:
        case PaintOrder::InsideBottom:
            if (p->type != ArtType::Group)
                return kBadArgumentError;
            container = prep;
            index = order == PaintOrder::InsideTop ? -1 : 0;
            break;
        default:
            return kBadArgumentError;
    }
    Art a;
    a.type = type;
    *made = addArt(container, a, index);
    return kNoError;
}

// The first artboard added becomes the active one if none is active yet.
void Document::addArtboard(const QString& name, const Rect& bounds) {
    state_.artboards.push_back(Artboard{name, bounds});
    if (state_.activeArtboard < 0)
        state_.activeArtboard = 0;
}

// --- Walking -------------------------------------------------------------------------------

void Document::collectSelection(ArtId id, bool all, bool inside, std::vector<ArtId>& out) const {
    // Walks depth first in member order. With all false, it stops at the topmost selected art.
    // With all true, it continues, and every descendant of a taken art is taken as well. Layer
    // groups themselves are never taken at the top level.
    const Art* a = art(id);
    if (!a)
        return;
    const bool isLayerGroup = a->parent == kNoArt;
    // Live text goes whole: a part of its glyph outlines selected selects all of it, so that
    // the text is never split from the element it writes back.
    const bool taken =
        inside || ((a->selected || (a->text && anyInsideSelected(*a))) && !isLayerGroup);
    if (taken)
        out.push_back(id);
    if (taken && !all)
        return;
    for (ArtId m : a->members)
        collectSelection(m, all, taken, out);
}

// Searches the whole subtree below a, not only its direct members.
bool Document::anyInsideSelected(const Art& a) const {
    for (ArtId m : a.members)
        if (const Art* member = art(m); member && (member->selected || anyInsideSelected(*member)))
            return true;
    return false;
}

// Returns only the topmost selected arts, with nothing below a selected art.
std::vector<ArtId> Document::selection() const {
    std::vector<ArtId> out;
    for (const Layer& l : state_.layers)
        collectSelection(l.group, false, false, out);
    return out;
}

// Returns every selected art together with everything beneath each one.
std::vector<ArtId> Document::selectedArt() const {
    std::vector<ArtId> out;
    for (const Layer& l : state_.layers)
        collectSelection(l.group, true, false, out);
    return out;
}

void Document::deselectAll() {
    for (auto& entry : state_.arts)
        entry.second.selected = false;
}

// Hidden members and empty members are left out of a container's extent. For placed and raster
// art, the four frame corners are mapped to document space, so a rotated frame yields the
// axis-aligned box of its corners. A missing art or unknown type gives an empty result.
Rect Document::bounds(ArtId id, bool* emptyOut) const {
    Rect r;
    bool empty = true;
    const Art* a = art(id);
    if (a) {
        switch (a->type) {
            case ArtType::Group:
            case ArtType::CompoundPath:
                for (ArtId m : a->members) {
                    const Art* member = art(m);
                    if (!member || member->hidden)
                        continue;
                    bool memberEmpty = true;
                    const Rect b = bounds(m, &memberEmpty);
                    if (!memberEmpty)
                        unite(r, empty, b);
                }
                break;
            case ArtType::Path:
                if (!a->anchors.empty()) {
                    r = subpathBounds(Subpath{a->anchors, a->closed});
                    empty = false;
                }
                break;
            case ArtType::Placed:
            case ArtType::Raster:
            case kKeptArt: {
                if (a->frame.isNull())
                    break;
                const QPolygonF corners = a->toDocument.map(QPolygonF(a->frame));
                for (const QPointF& p : corners)
                    unite(r, empty, p);
                break;
            }
            case ArtType::Mesh:
                if (a->mesh.columns() > 0) {
                    r = a->mesh.bounds();
                    empty = false;
                }
                break;
            case ArtType::Envelope:
                // The envelope covers what its mesh covers.
                return bounds(a->meshArt, emptyOut);
            default:
                break;
        }
    }
    if (emptyOut)
        *emptyOut = empty;
    return empty ? Rect{} : r;
}

// Only paths and a compound path's path members produce output; every other type emits nothing.
void Document::emitOutline(ArtId id, PathSink& sink) const {
    const Art* a = art(id);
    if (!a)
        return;
    if (a->type == ArtType::Path) {
        emitSubpath(Subpath{a->anchors, a->closed}, sink);
    } else if (a->type == ArtType::CompoundPath) {
        for (ArtId m : a->members)
            if (const Art* part = art(m); part && part->type == ArtType::Path)
                emitSubpath(Subpath{part->anchors, part->closed}, sink);
    }
}

// --- Envelopes -----------------------------------------------------------------------------

Error Document::makeEnvelope(int32_t options, int32_t fidelity, ArtId* envelope) {
    // The envelope is inserted just after the front art, so it keeps that art's place once the
    // chosen art is detached. With several arts chosen, a new unattached group takes them in
    // selection order. The mesh starts as a rectangle over the contents' bounds, and only the
    // envelope is left selected.
    const std::vector<ArtId> chosen = selection();
    if (chosen.empty())
        return kNoSelectionError;
    // The envelope takes the place of the frontmost selected art.
    const ArtId front = chosen.back();
    const ArtId container = art(front)->parent;
    Art env;
    env.type = ArtType::Envelope;
    env.envelopeOptions = options;
    env.fidelity = fidelity;
    const ArtId envId = createArt(env);
    attach(envId, container, indexInParent(front) + 1);

    ArtId contents = chosen.front();
    if (chosen.size() > 1) {
        Art group;
        group.type = ArtType::Group;
        contents = createArt(group);
        detach(chosen);
        Art* g = art(contents);
        for (ArtId id : chosen) {
            g->members.push_back(id);
            art(id)->parent = contents;
        }
    } else {
        detach(contents);
    }
    std::function<void(ArtId)> deselect = [&](ArtId id) {
        Art* a = art(id);
        a->selected = false;
        for (ArtId m : a->members)
            deselect(m);
    };
    deselect(contents);

    Art meshArt;
    meshArt.type = ArtType::Mesh;
    meshArt.mesh = Mesh::rectangle(bounds(contents));
    const ArtId meshId = createArt(meshArt);

    Art* e = art(envId);
    e->contents = contents;
    e->meshArt = meshId;
    e->selected = true;
    art(contents)->parent = envId;
    art(meshId)->parent = envId;
    *envelope = envId;
    return kNoError;
}

// The contents return to the envelope's old index, with the mesh just above them, and both end up
// selected.
Error Document::releaseEnvelope(ArtId envelope) {
    Art* e = art(envelope);
    if (!e)
        return kBadHandleError;
    if (e->type != ArtType::Envelope)
        return kWrongKindError;
    const ArtId container = e->parent;
    const int index = indexInParent(envelope);
    const ArtId contents = e->contents, meshId = e->meshArt;
    detach(envelope);
    state_.arts.erase(envelope);
    // Contents back in the envelope's place, unbent, and the mesh in front of them.
    art(contents)->parent = kNoArt;
    art(meshId)->parent = kNoArt;
    attach(contents, container, index);
    attach(meshId, container, index + 1);
    art(contents)->selected = true;
    art(meshId)->selected = true;
    return kNoError;
}

// --- Undo ----------------------------------------------------------------------------------

void Document::beginCommand() {
    // Commands nest, and only the outermost one takes the snapshot.
    if (depth_++ == 0) {
        begin_ = state_;
        silent_ = false;
    }
}

// An unmatched end is ignored, and only the outermost end compares states. A silent command keeps
// its changes without an undo step. Any change still moves mark_ to a fresh number and clears the
// redo stack.
void Document::endCommand() {
    if (depth_ == 0 || --depth_ > 0)
        return;
    if (state_ != begin_) {
        if (!silent_) {
            undo_.push_back({std::move(begin_), mark_});
        }
        mark_ = nextMark_++;
        // Redoing would now throw away this command's changes.
        redo_.clear();
    }
    begin_ = DocumentState{};
    silent_ = false;
}

// Silence can be set only inside a command, and it is reset at the next outermost begin or end.
Error Document::setSilent(bool silent) {
    if (!inCommand())
        return kStateError;
    silent_ = silent;
    return kNoError;
}

// Reverts to the snapshot but stays inside the command, so a later endCommand sees no change.
Error Document::undoChanges() {
    if (!inCommand())
        return kStateError;
    state_ = begin_;
    return kNoError;
}

// The current state and its mark move onto the opposite stack, so undo and redo can swap states
// back and forth. Stepping is refused while a command is open.
bool Document::step(std::vector<HistoryStep>& from, std::vector<HistoryStep>& to) {
    if (inCommand() || from.empty())
        return false;
    to.push_back({std::move(state_), mark_});
    state_ = std::move(from.back().state);
    mark_ = from.back().mark;
    from.pop_back();
    return true;
}

bool Document::undo() {
    return step(undo_, redo_);
}

bool Document::redo() {
    return step(redo_, undo_);
}

}  // namespace easel
