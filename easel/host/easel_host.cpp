/*
 * Serves a plug-in's host calls on the document given to setDocument. Each call turns handles into
 * art, layers or mesh vertices, mostly checks that a document is set and the art has the kind
 * asked for, and answers with an Error code; out-parameters are written only with kNoError. Beside
 * the document it keeps its own state: menu groups and items, art sets, arrays handed out by
 * getSelectedArt, and mesh vertex handles that stay good only while gridEpoch_ is unchanged. One
 * counter, nextHandle_, numbers items, submenu groups, sets and vertex handles. Menu changes and
 * redraw requests reach the window through signals.
 */
#include "easel_host.h"

#include <cmath>
#include <cstdio>

namespace easel {

using namespace plugin::host;

namespace {

QPointF toQt(const plugin::Point& p) {
    return QPointF(p.x, p.y);
}
plugin::Point fromQt(const QPointF& p) {
    return plugin::Point{p.x(), p.y()};
}

// Points with a NaN or infinite coordinate are refused by the setters below before anything is
// stored.
bool finite(const plugin::Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

EaselHost::EaselHost(QObject* parent) : QObject(parent) {
    // This top-level group exists from the start, so addMenuItem can name it before any submenu is
    // made.
    addHostMenuGroup("Objects Paths");
}

EaselHost::~EaselHost() {
    // Frees arrays from getSelectedArt that were never returned through freeArtArray.
    for (ArtHandle* a : arrays_)
        delete[] a;
}

void EaselHost::setDocument(Document* document) {
    // Art sets and vertex handles name art of the previous document, so they are dropped, and the
    // epoch bump refuses any vertex handle still held; menu items outlive the switch.
    document_ = document;
    sets_.clear();
    vertices_.clear();
    ++gridEpoch_;
}

void EaselHost::addHostMenuGroup(const QString& name) {
    // Groups made here have an empty parent handle and no options.
    groups_.push_back(MenuGroup{name, MenuItemHandle{}, 0});
}

// A linear search by handle; null for a handle never given out.
const EaselHost::MenuItem* EaselHost::menuItem(MenuItemHandle handle) const {
    for (const MenuItem& item : items_)
        if (item.handle == handle)
            return &item;
    return nullptr;
}

// --- Lookups -------------------------------------------------------------------------------

Art* EaselHost::findArt(ArtHandle handle, Error* error) {
    // Both finders write through `error` without a null check. A miss sets kNoDocumentError or
    // kBadHandleError and returns null, and callers pass that on as their answer.
    if (!document_) {
        *error = kNoDocumentError;
        return nullptr;
    }
    Art* a = document_->art(idOf(handle));
    if (!a)
        *error = kBadHandleError;
    return a;
}

Art* EaselHost::findArt(ArtHandle handle, ArtType type, Error* error) {
    Art* a = findArt(handle, error);
    // A valid handle that names art of another kind is kWrongKindError, so a group cannot be used
    // where a path is asked for.
    if (a && a->type != type) {
        *error = kWrongKindError;
        return nullptr;
    }
    return a;
}

const Layer* EaselHost::findLayer(LayerHandle handle, Error* error) {
    if (!document_) {
        *error = kNoDocumentError;
        return nullptr;
    }
    const Layer* l = document_->layer(handle.value());
    if (!l)
        *error = kBadHandleError;
    return l;
}

Mesh* EaselHost::findVertex(MeshVertexHandle handle, VertexRef* ref, Error* error) {
    if (!document_) {
        *error = kNoDocumentError;
        return nullptr;
    }
    auto it = vertices_.find(handle.value());
    // The epoch is global, so a handle goes stale after any grid change on any mesh. Beyond that,
    // its mesh must still exist, still be a mesh and still have the vertex.
    if (it == vertices_.end() || it->second.epoch != gridEpoch_) {
        *error = kBadHandleError;
        return nullptr;
    }
    Art* m = document_->art(it->second.mesh);
    if (!m || m->type != ArtType::Mesh || !m->mesh.hasVertex(it->second.i, it->second.j)) {
        *error = kBadHandleError;
        return nullptr;
    }
    *ref = it->second;
    return &m->mesh;
}

// --- Menus ---------------------------------------------------------------------------------

Error EaselHost::addMenuItem(const char* group, const char* text, int32_t options,
                             MenuItemHandle* item) {
    if (!group || !text)
        return kBadArgumentError;
    // Items attach to a group by name; the loop only asks whether any group has it, and the same
    // text may be added more than once.
    const QString name = QString::fromUtf8(group);
    bool known = false;
    for (const MenuGroup& g : groups_)
        known = known || g.name == name;
    if (!known)
        return kNotFoundError;
    MenuItem made;
    made.handle = MenuItemHandle(nextHandle_++);
    made.group = name;
    made.text = QString::fromUtf8(text);
    made.options = options;
    items_.push_back(made);
    *item = made.handle;
    emit menusChanged();
    return kNoError;
}

Error EaselHost::addMenuGroupAsSubmenu(const char* group, int32_t options, MenuItemHandle parent,
                                       MenuGroupHandle* made) {
    if (!group)
        return kBadArgumentError;
    // The parent must be an item already made. Names are unique across top-level groups and
    // submenus, so a repeat is kStateError.
    if (!menuItem(parent))
        return kBadHandleError;
    const QString name = QString::fromUtf8(group);
    for (const MenuGroup& g : groups_)
        if (g.name == name)
            return kStateError;
    groups_.push_back(MenuGroup{name, parent, options});
    *made = MenuGroupHandle(nextHandle_++);
    emit menusChanged();
    return kNoError;
}

Error EaselHost::getUpdateFlags(UpdateFlags* flags) {
    UpdateFlags f;
    if (document_) {
        f.conditions |= kConditionDocumentOpen;
        // Each art type sets bit 1 << its enum value: inArtwork for every art the walk visits,
        // selectedArt below only for selected art.
        document_->walk([&](const Art& a) {
            f.inArtwork |= 1 << static_cast<int>(a.type);
            return true;
        });
        for (ArtId id : document_->selectedArt()) {
            const Art* a = document_->art(id);
            f.selectedArt |= 1 << static_cast<int>(a->type);
            const Layer* l = document_->layerOf(id);
            // One selected art that is unlocked and on an editable layer is enough to mark the
            // selection editable.
            if (!a->locked && l && l->editable)
                f.conditions |= kConditionSelectionEditable;
        }
    }
    *flags = f;
    return kNoError;
}

Error EaselHost::enableMenuItem(MenuItemHandle item) {
    return setMenuItemEnabled(item, true);
}

Error EaselHost::disableMenuItem(MenuItemHandle item) {
    return setMenuItemEnabled(item, false);
}

Error EaselHost::setMenuItemEnabled(MenuItemHandle item, bool enabled) {
    for (MenuItem& i : items_) {
        if (i.handle == item) {
            // The signal fires only on a real change, so enabling an enabled item emits nothing.
            if (i.enabled != enabled) {
                i.enabled = enabled;
                emit menusChanged();
            }
            return kNoError;
        }
    }
    return kBadHandleError;
}

// --- Runtime, context, document --------------------------------------------------------------

Error EaselHost::getAppMajorVersion(int32_t* major) {
    *major = major_;
    return kNoError;
}

Error EaselHost::getMainWindow(NativeWindow* window) {
    *window = window_;
    return kNoError;
}

Error EaselHost::getDocumentRulerUnits(int16_t* units) {
    if (!document_)
        return kNoDocumentError;
    // An SVG document's pixel is the CSS pixel, 3/4 of a point, while the host interface's
    // pixel is one point and it has no code for a CSS pixel. Such a document is told in
    // points: every length the plug-in and its companion show or take then means what the
    // document means, only written in points.
    const int16_t own = document_->rulerUnits();
    *units = own == plugin::host::RulerUnit::Pixels ? plugin::host::RulerUnit::Points : own;
    return kNoError;
}

Error EaselHost::redrawDocument() {
    if (!document_)
        return kNoDocumentError;
    // redraws_ counts requests; the redraw itself is left to whoever handles redrawRequested.
    ++redraws_;
    emit redrawRequested();
    return kNoError;
}

// --- Undo ----------------------------------------------------------------------------------

Error EaselHost::setUndoSilent(bool silent) {
    if (!document_)
        return kNoDocumentError;
    return document_->setSilent(silent);
}

Error EaselHost::undoChanges() {
    if (!document_)
        return kNoDocumentError;
    const Error e = document_->undoChanges();
    // The epoch moves whatever the undo answered, so every vertex handle taken before it is
    // refused afterwards.
    ++gridEpoch_;
    return e;
}

// --- Envelopes -----------------------------------------------------------------------------

Error EaselHost::makeEnvelopeFromSelection(int32_t options, int32_t fidelity, ArtHandle* envelope) {
    if (!document_)
        return kNoDocumentError;
    // A fidelity outside 0 to 100 is refused before the document is touched.
    if (fidelity < 0 || fidelity > 100)
        return kBadArgumentError;
    ArtId id = kNoArt;
    const Error e = document_->makeEnvelope(options, fidelity, &id);
    if (e == kNoError)
        *envelope = handleOf(id);
    return e;
}

Error EaselHost::getEnvelopeObject(ArtHandle envelope, ArtHandle* object) {
    Error e = kNoError;
    const Art* a = findArt(envelope, ArtType::Envelope, &e);
    if (!a)
        return e;
    *object = handleOf(a->meshArt);
    return kNoError;
}

Error EaselHost::getEnvelopeContents(ArtHandle envelope, ArtHandle* contents) {
    Error e = kNoError;
    const Art* a = findArt(envelope, ArtType::Envelope, &e);
    if (!a)
        return e;
    *contents = handleOf(a->contents);
    return kNoError;
}

Error EaselHost::releaseEnvelope(ArtHandle envelope) {
    if (!document_)
        return kNoDocumentError;
    return document_->releaseEnvelope(idOf(envelope));
}

// --- Art -----------------------------------------------------------------------------------

Error EaselHost::newPathArt(PaintOrder order, ArtHandle prep, ArtHandle* art) {
    // The document places the new path against prep in the given order; the handle is written only
    // on success.
    if (!document_)
        return kNoDocumentError;
    ArtId id = kNoArt;
    const Error e = document_->placeNew(ArtType::Path, order, idOf(prep), &id);
    if (e == kNoError)
        *art = handleOf(id);
    return e;
}

Error EaselHost::disposeArt(ArtHandle art) {
    if (!document_)
        return kNoDocumentError;
    const Error e = document_->dispose(idOf(art));
    // Disposal may take a mesh away, so a successful one ends every outstanding vertex handle.
    if (e == kNoError)
        ++gridEpoch_;
    return e;
}

Error EaselHost::getArtType(ArtHandle art, ArtType* type) {
    Error e = kNoError;
    const Art* a = findArt(art, &e);
    if (!a)
        return e;
    *type = a->type;
    return kNoError;
}

Error EaselHost::getArtUserAttr(ArtHandle art, int32_t mask, int32_t* attr) {
    Error e = kNoError;
    const Art* a = findArt(art, &e);
    if (!a)
        return e;
    // Only bits in mask are reported: a selected, hidden art asked with Selected | Locked answers
    // just Selected.
    int32_t bits = 0;
    if (a->selected)
        bits |= ArtAttr::Selected;
    if (a->locked)
        bits |= ArtAttr::Locked;
    if (a->hidden)
        bits |= ArtAttr::Hidden;
    *attr = bits & mask;
    return kNoError;
}

Error EaselHost::setArtUserAttr(ArtHandle art, int32_t mask, int32_t attr) {
    Error e = kNoError;
    Art* a = findArt(art, &e);
    if (!a)
        return e;
    // Only flags in mask change: mask Locked with attr 0 unlocks the art and leaves its selection
    // and visibility alone.
    if (mask & ArtAttr::Selected)
        a->selected = (attr & ArtAttr::Selected) != 0;
    if (mask & ArtAttr::Locked)
        a->locked = (attr & ArtAttr::Locked) != 0;
    if (mask & ArtAttr::Hidden)
        a->hidden = (attr & ArtAttr::Hidden) != 0;
    return kNoError;
}

Error EaselHost::getArtBounds(ArtHandle art, plugin::Rect* bounds) {
    Error e = kNoError;
    // findArt only validates the handle here; the bounds come from the document by id.
    if (!findArt(art, &e))
        return e;
    *bounds = document_->bounds(idOf(art));
    return kNoError;
}

Error EaselHost::getArtFirstChild(ArtHandle art, ArtHandle* child) {
    Error e = kNoError;
    const Art* a = findArt(art, &e);
    if (!a)
        return e;
    *child = a->members.empty() ? ArtHandle{} : handleOf(a->members.front());
    // An art without members answers a null handle, still with kNoError.
    return kNoError;
}

Error EaselHost::getArtSibling(ArtHandle art, ArtHandle* sibling) {
    Error e = kNoError;
    const Art* a = findArt(art, &e);
    if (!a)
        return e;
    const Art* p = document_->art(a->parent);
    // Art without a parent answers a null sibling.
    if (!p) {
        *sibling = ArtHandle{};
        return kNoError;
    }
    // Callers walk a container's members one sibling after another: the place of the last
    // answer is tried first, so that a walk costs its length, not its square.
    int index = -1;
    const auto& members = p->members;
    if (siblingHint_.parent == p->id && siblingHint_.index < members.size() &&
        members[siblingHint_.index] == a->id)
        index = static_cast<int>(siblingHint_.index);
    else
        index = document_->indexInParent(a->id);
    if (index < 0 || index + 1 >= static_cast<int>(members.size())) {
        *sibling = ArtHandle{};
        return kNoError;
    }
    // Example with members a, b, c: asking for a misses the hint, finds index 0, answers b and
    // sets the hint to index 1. Asking for b then matches the hint and answers c. Asking for c
    // finds index 2, the end, and answers null without moving the hint.
    siblingHint_ = {p->id, static_cast<size_t>(index) + 1};
    *sibling = handleOf(members[index + 1]);
    return kNoError;
}

Error EaselHost::getFirstArtOfLayer(LayerHandle layer, ArtHandle* group) {
    Error e = kNoError;
    const Layer* l = findLayer(layer, &e);
    if (!l)
        return e;
    *group = handleOf(l->group);
    return kNoError;
}

// Name and note share these two through a pointer to the QString member, and the text crosses as
// UTF-8 both ways.
Error EaselHost::getArtText(ArtHandle art, QString Art::*field, std::string* text) {
    Error e = kNoError;
    const Art* a = findArt(art, &e);
    if (!a)
        return e;
    *text = (a->*field).toStdString();
    return kNoError;
}

Error EaselHost::setArtText(ArtHandle art, QString Art::*field, const char* text) {
    if (!text)
        return kBadArgumentError;
    Error e = kNoError;
    Art* a = findArt(art, &e);
    if (!a)
        return e;
    a->*field = QString::fromUtf8(text);
    return kNoError;
}

Error EaselHost::getArtName(ArtHandle art, std::string* name) {
    return getArtText(art, &Art::name, name);
}

Error EaselHost::setArtName(ArtHandle art, const char* name) {
    return setArtText(art, &Art::name, name);
}

Error EaselHost::getArtNote(ArtHandle art, std::string* note) {
    return getArtText(art, &Art::note, note);
}

Error EaselHost::setArtNote(ArtHandle art, const char* note) {
    return setArtText(art, &Art::note, note);
}

Error EaselHost::isArtClipping(ArtHandle art, bool* clipping) {
    Error e = kNoError;
    const Art* a = findArt(art, &e);
    if (!a)
        return e;
    *clipping = a->clipping;
    return kNoError;
}

// --- Art sets ------------------------------------------------------------------------------

Error EaselHost::newArtSet(ArtSetHandle* set) {
    const uint64_t id = nextHandle_++;
    // Indexing the map makes an empty set under the new id; sets need no document.
    sets_[id];
    *set = ArtSetHandle(id);
    return kNoError;
}

Error EaselHost::selectedArtSet(ArtSetHandle set) {
    if (!document_)
        return kNoDocumentError;
    auto it = sets_.find(set.value());
    if (it == sets_.end())
        return kBadHandleError;
    // Replaces the set's contents with the selection at this moment.
    it->second = document_->selection();
    return kNoError;
}

Error EaselHost::countArtSet(ArtSetHandle set, int32_t* count) {
    auto it = sets_.find(set.value());
    if (it == sets_.end())
        return kBadHandleError;
    *count = static_cast<int32_t>(it->second.size());
    return kNoError;
}

Error EaselHost::indexArtSet(ArtSetHandle set, int32_t index, ArtHandle* art) {
    auto it = sets_.find(set.value());
    if (it == sets_.end())
        return kBadHandleError;
    // The index runs from 0 to count - 1; anything else is kBadArgumentError.
    if (index < 0 || index >= static_cast<int32_t>(it->second.size()))
        return kBadArgumentError;
    *art = handleOf(it->second[index]);
    return kNoError;
}

Error EaselHost::disposeArtSet(ArtSetHandle set) {
    // erase answers how many it removed, so an unknown or already disposed set is kBadHandleError.
    return sets_.erase(set.value()) ? kNoError : kBadHandleError;
}

// --- Layers --------------------------------------------------------------------------------

Error EaselHost::countLayers(int32_t* count) {
    if (!document_)
        return kNoDocumentError;
    *count = static_cast<int32_t>(document_->layers().size());
    return kNoError;
}

Error EaselHost::getNthLayer(int32_t n, LayerHandle* layer) {
    if (!document_)
        return kNoDocumentError;
    if (n < 0 || n >= static_cast<int32_t>(document_->layers().size()))
        return kBadArgumentError;
    *layer = LayerHandle(document_->layers()[n].id);
    return kNoError;
}

Error EaselHost::getLayerVisible(LayerHandle layer, bool* visible) {
    Error e = kNoError;
    const Layer* l = findLayer(layer, &e);
    if (!l)
        return e;
    *visible = l->visible;
    return kNoError;
}

Error EaselHost::getLayerEditable(LayerHandle layer, bool* editable) {
    Error e = kNoError;
    const Layer* l = findLayer(layer, &e);
    if (!l)
        return e;
    // A non-printing layer holds guides, never art to work on: like an editor's template layer,
    // it is locked to plug-ins whatever the window lets the user do with it.
    *editable = l->editable && l->printed;
    return kNoError;
}

Error EaselHost::deselectArtOnLayer(LayerHandle layer) {
    Error e = kNoError;
    const Layer* l = findLayer(layer, &e);
    if (!l)
        return e;
    // The walk hands out const art, so ids are gathered first and their selection is cleared
    // afterwards through the document.
    std::vector<ArtId> ids;
    auto collect = [&](const Art& a) {
        ids.push_back(a.id);
        return true;
    };
    document_->walkFrom(l->group, collect);
    for (ArtId id : ids)
        document_->art(id)->selected = false;
    return kNoError;
}

// --- Paths ---------------------------------------------------------------------------------

Error EaselHost::setPathSegments(ArtHandle path, int32_t first, int32_t count,
                                 const PathSegment* segments) {
    Error e = kNoError;
    Art* a = findArt(path, ArtType::Path, &e);
    if (!a)
        return e;
    // first may equal the anchor count, which appends, but a larger first would leave a gap and is
    // refused. Every segment is checked before any is stored, so a bad one leaves the path as it
    // was.
    if (first < 0 || count < 0 || first > static_cast<int32_t>(a->anchors.size()) ||
        (count > 0 && !segments))
        return kBadArgumentError;
    for (int32_t k = 0; k < count; ++k) {
        const PathSegment& s = segments[k];
        if (!finite(s.p) || !finite(s.in) || !finite(s.out))
            return kBadArgumentError;
    }
    // The path only grows: 4 anchors given first 3 and count 2 become 5, with anchors 3 and 4
    // replaced, and a write inside the path never shortens it.
    if (first + count > static_cast<int32_t>(a->anchors.size()))
        a->anchors.resize(first + count);
    for (int32_t k = 0; k < count; ++k) {
        const PathSegment& s = segments[k];
        a->anchors[first + k] = Anchor{toQt(s.p), toQt(s.in), toQt(s.out), s.corner};
    }
    return kNoError;
}

Error EaselHost::setPathClosed(ArtHandle path, bool closed) {
    Error e = kNoError;
    Art* a = findArt(path, ArtType::Path, &e);
    if (!a)
        return e;
    a->closed = closed;
    return kNoError;
}

Error EaselHost::setPathStyle(ArtHandle path, const PathStyle& style) {
    Error e = kNoError;
    Art* a = findArt(path, &e);
    if (!a)
        return e;
    // Plain and compound paths both take a style; other art is kWrongKindError.
    if (a->type != ArtType::Path && a->type != ArtType::CompoundPath)
        return kWrongKindError;
    a->style = style;
    return kNoError;
}

// --- Matching art, rasters, groups -----------------------------------------------------------

Error EaselHost::getSelectedArt(ArtHandle** arts, int32_t* count) {
    if (!document_)
        return kNoDocumentError;
    const std::vector<ArtId> ids = document_->selectedArt();
    *count = static_cast<int32_t>(ids.size());
    *arts = nullptr;
    // An empty selection answers count 0 and a null array, which needs no freeing.
    if (ids.empty())
        return kNoError;
    ArtHandle* array = new ArtHandle[ids.size()];
    for (size_t k = 0; k < ids.size(); ++k)
        array[k] = handleOf(ids[k]);
    // Recording the array lets freeArtArray refuse pointers it never handed out and lets the
    // destructor free leftovers.
    arrays_.insert(array);
    *arts = array;
    return kNoError;
}

Error EaselHost::freeArtArray(ArtHandle* arts) {
    if (!arts)
        return kNoError;
    // A pointer that is unknown or already freed is refused without deleting, so freeing twice
    // answers an error and deletes once.
    if (!arrays_.erase(arts))
        return kBadArgumentError;
    delete[] arts;
    return kNoError;
}

Error EaselHost::getRasterRecord(ArtHandle raster, RasterRecord* record) {
    Error e = kNoError;
    const Art* a = findArt(raster, ArtType::Raster, &e);
    if (!a)
        return e;
    record->bitsPerPixel = static_cast<int16_t>(a->bitsPerPixel);
    record->width = a->pixelWidth;
    record->height = a->pixelHeight;
    return kNoError;
}

Error EaselHost::getGroupClipped(ArtHandle group, bool* clipped) {
    Error e = kNoError;
    const Art* a = findArt(group, ArtType::Group, &e);
    if (!a)
        return e;
    *clipped = a->clipped;
    return kNoError;
}

// --- Meshes --------------------------------------------------------------------------------

Error EaselHost::getMeshSize(ArtHandle mesh, int32_t* columns, int32_t* rows) {
    Error e = kNoError;
    const Art* a = findArt(mesh, ArtType::Mesh, &e);
    if (!a)
        return e;
    *columns = a->mesh.columns();
    *rows = a->mesh.rows();
    return kNoError;
}

Error EaselHost::getMeshVertex(ArtHandle mesh, int32_t i, int32_t j, MeshVertexHandle* vertex) {
    Error e = kNoError;
    const Art* a = findArt(mesh, ArtType::Mesh, &e);
    if (!a)
        return e;
    if (!a->mesh.hasVertex(i, j))
        return kBadArgumentError;
    // Each call makes a new handle, even for the same vertex, stamped with the current epoch.
    const uint64_t id = nextHandle_++;
    vertices_[id] = VertexRef{a->id, i, j, gridEpoch_};
    *vertex = MeshVertexHandle(id);
    return kNoError;
}

Error EaselHost::changeGrid(ArtHandle mesh, const std::function<Error(Mesh&)>& change) {
    Error e = kNoError;
    Art* a = findArt(mesh, ArtType::Mesh, &e);
    if (!a)
        return e;
    e = change(a->mesh);
    // A successful change ends every vertex handle held on any mesh, since the epoch is shared; a
    // failed change keeps them.
    if (e == kNoError)
        ++gridEpoch_;
    return e;
}

Error EaselHost::insertMeshU(ArtHandle mesh, double u, int32_t* index) {
    return insertMeshLine(mesh, &Mesh::insertU, u, index);
}

Error EaselHost::insertMeshV(ArtHandle mesh, double v, int32_t* index) {
    return insertMeshLine(mesh, &Mesh::insertV, v, index);
}

Error EaselHost::insertMeshLine(ArtHandle mesh, int (Mesh::*insert)(double), double at,
                                int32_t* index) {
    return changeGrid(mesh, [&](Mesh& m) {
        // U and V insertion share this through a pointer to the Mesh member; a negative index from
        // the mesh is kBadArgumentError, which leaves the epoch alone.
        const int k = (m.*insert)(at);
        if (k < 0)
            return kBadArgumentError;
        *index = k;
        return kNoError;
    });
}

Error EaselHost::deleteMeshGridLines(ArtHandle mesh, double u, double v) {
    return changeGrid(mesh, [&](Mesh& m) {
        // deleteLines reports nothing, so this always succeeds and always moves the epoch.
        m.deleteLines(u, v);
        return kNoError;
    });
}

// --- Mesh vertices -------------------------------------------------------------------------

Error EaselHost::setMeshVertexPoint(MeshVertexHandle vertex, const Point& point) {
    VertexRef ref;
    Error e = kNoError;
    Mesh* m = findVertex(vertex, &ref, &e);
    if (!m)
        return e;
    // The handle is checked before the point, so a stale handle answers kBadHandleError even when
    // the point is bad too.
    if (!finite(point))
        return kBadArgumentError;
    const QPointF p = toQt(point);
    // The loop below runs over the four tangent slots as axis k / 2 and sense k % 2, so slot 2 is
    // axis 1, sense 0.
    MeshVertex& v = m->vertex(ref.i, ref.j);
    // Tangents that do not exist sit on the point, and move with it.
    for (int k = 0; k < 4; ++k)
        if (!m->hasTangent(ref.i, ref.j, k / 2, k % 2))
            v.tangent[k] = p;
    v.p = p;
    return kNoError;
}

Error EaselHost::getMeshVertexPoint(MeshVertexHandle vertex, Point* point) {
    VertexRef ref;
    Error e = kNoError;
    const Mesh* m = findVertex(vertex, &ref, &e);
    if (!m)
        return e;
    *point = fromQt(m->vertex(ref.i, ref.j).p);
    return kNoError;
}

Error EaselHost::findMeshVertexTangent(MeshVertexHandle vertex, int32_t axis, int32_t sense,
                                       int32_t* index) {
    VertexRef ref;
    Error e = kNoError;
    const Mesh* m = findVertex(vertex, &ref, &e);
    if (!m)
        return e;
    // The answer is slot axis * 2 + sense, such as 2 for axis 1, sense 0, or -1 when the vertex
    // has no tangent that way.
    if (axis < 0 || axis > 1 || sense < 0 || sense > 1)
        return kBadArgumentError;
    *index = m->hasTangent(ref.i, ref.j, axis, sense) ? axis * 2 + sense : -1;
    return kNoError;
}

// hasTangent also refuses an index outside 0 .. 3: its axis or sense is then out of range.
Error EaselHost::setMeshVertexTangentEnd(MeshVertexHandle vertex, int32_t index, const Point& end) {
    VertexRef ref;
    Error e = kNoError;
    Mesh* m = findVertex(vertex, &ref, &e);
    if (!m)
        return e;
    // Index 3 is axis 1, sense 1; index 4 would be axis 2 and is refused.
    if (!m->hasTangent(ref.i, ref.j, index / 2, index % 2) || !finite(end))
        return kBadArgumentError;
    m->vertex(ref.i, ref.j).tangent[index] = toQt(end);
    return kNoError;
}

Error EaselHost::getMeshVertexTangentEnd(MeshVertexHandle vertex, int32_t index, Point* end) {
    VertexRef ref;
    Error e = kNoError;
    const Mesh* m = findVertex(vertex, &ref, &e);
    if (!m)
        return e;
    if (!m->hasTangent(ref.i, ref.j, index / 2, index % 2))
        return kBadArgumentError;
    *end = fromQt(m->vertex(ref.i, ref.j).tangent[index]);
    return kNoError;
}

Error EaselHost::releaseMeshVertex(MeshVertexHandle vertex) {
    // Releasing a handle whose mesh changed meanwhile is still a proper release.
    return vertices_.erase(vertex.value()) ? kNoError : kBadHandleError;
}

// --- Artboards -----------------------------------------------------------------------------

Error EaselHost::getActiveArtboardIndex(int32_t* index) {
    if (!document_)
        return kNoDocumentError;
    const int active = document_->activeArtboard();
    // An active index of -1 or past the last artboard is kNotFoundError rather than an answer the
    // plug-in could index with.
    if (active < 0 || active >= static_cast<int>(document_->artboards().size()))
        return kNotFoundError;
    *index = active;
    return kNoError;
}

Error EaselHost::getArtboardBounds(int32_t index, plugin::Rect* bounds) {
    if (!document_)
        return kNoDocumentError;
    if (index < 0 || index >= static_cast<int32_t>(document_->artboards().size()))
        return kBadArgumentError;
    *bounds = document_->artboards()[index].bounds;
    return kNoError;
}

// --- Platform services ---------------------------------------------------------------------

Error EaselHost::alert(AlertIcon icon, const char* caption, const char* text) {
    // A null caption or text becomes empty. Without an alert callback the message goes to stderr
    // as "error: caption: text" for a critical icon and "note: ..." otherwise, in the local 8-bit
    // encoding.
    const QString c = QString::fromUtf8(caption ? caption : "");
    const QString t = QString::fromUtf8(text ? text : "");
    if (alert_) {
        alert_(icon, c, t);
    } else {
        std::fprintf(stderr, "%s: %s: %s\n", icon == AlertIcon::Critical ? "error" : "note",
                     c.toLocal8Bit().constData(), t.toLocal8Bit().constData());
    }
    return kNoError;
}

Error EaselHost::serviceRepaints() {
    // Without a repaint callback this does nothing and still answers kNoError.
    if (repaint_)
        repaint_();
    return kNoError;
}

}  // namespace easel
