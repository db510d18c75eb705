#pragma once

// Easel's document: layers, artboards and a tree of art, with undo by menu command.
//
// The whole document is one value (DocumentState), so that undo can keep the document as it
// was when a command began and put it back exactly: the selection, added and removed art,
// names, attributes and meshes. Images share their bytes between copies (QByteArray), so a
// copy costs the size of the art tree, not of the pictures.
//
// Art lives in a map by id; containers (groups, compound paths) list their members' ids in
// paint order, back to front. An envelope holds its contents and its mesh apart from that
// order: they are not members of anything, and walking the tree does not enter them.
//
// Coordinates are points, y up. The document is used from one thread (the GUI thread).

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "bezier.h"
#include "host.h"
#include "mesh.h"
#include "path_sink.h"

namespace easel {

using plugin::host::ArtType;
using plugin::host::Error;
using plugin::host::PathStyle;

using ArtId = uint64_t;
using LayerId = uint64_t;
constexpr ArtId kNoArt = 0;

// Art Easel keeps as its SVG source and draws through librsvg (filters, masks, patterns,
// markers, text on a path): the host sees it as art of a type of its own, like any editor's
// art from a plug-in it does not know.
constexpr ArtType kKeptArt = ArtType::Foreign;

struct GradientStop {
    double offset = 0;  // 0..1, not decreasing
    QColor color;       // with the stop's opacity as alpha
    friend bool operator==(const GradientStop& a, const GradientStop& b) {
        return a.offset == b.offset && a.color == b.color;
    }
};

// A linear or radial gradient, in a space of its own that `toDocument` maps into the
// document (object-bounding-box units are resolved when the file is read).
struct Gradient {
    enum Kind : int8_t { None, Linear, Radial };
    enum Spread : int8_t { Pad, Reflect, Repeat };
    Kind kind = None;
    Spread spread = Pad;
    QPointF start;  // linear: the 0 end; radial: the centre
    QPointF end;    // linear: the 1 end; radial: the focus
    double radius = 0;
    double focalRadius = 0;
    QTransform toDocument;
    std::vector<GradientStop> stops;

    bool operator==(const Gradient& o) const {
        return kind == o.kind && spread == o.spread && start == o.start && end == o.end &&
               radius == o.radius && focalRadius == o.focalRadius && toDocument == o.toDocument &&
               stops == o.stops;
    }
    bool operator!=(const Gradient& o) const { return !(*this == o); }
};

// What Easel adds to a path's style beyond the host's: gradients replace the plain colours
// of the host style when present, and the stroke's dashes.
struct Paints {
    Gradient fill;
    Gradient stroke;
    std::vector<double> dashes;  // lengths in points, on and off; empty for a solid stroke
    double dashOffset = 0;
    bool operator==(const Paints& o) const {
        return fill == o.fill && stroke == o.stroke && dashes == o.dashes &&
               dashOffset == o.dashOffset;
    }
};

struct Art {
    ArtId id = kNoArt;
    ArtType type = ArtType::Unknown;
    ArtId parent = kNoArt;  // container or envelope; kNoArt for a layer's top group
    QString name;
    QString note;  // free text kept with the art, never drawn
    bool selected = false;
    bool locked = false;
    bool hidden = false;

    // Group and compound path.
    std::vector<ArtId> members;
    bool clipped = false;  // group: clipped by its clipping-path members
    // Group: drawn as one layer at this opacity (its members overlap as they are, then the
    // whole fades), not each member faded on its own.
    double opacity = 1;
    // Group: how that layer mixes with what lies below it, a CSS blend mode ("multiply",
    // "screen", ...; empty for normal), and whether its members are drawn as one layer even
    // at full opacity, so that their own blend modes mix only with each other.
    QString blend;
    bool isolated = false;

    // Live text is a group of compound paths, the outlines of its glyphs (what is drawn and
    // bent), that also keeps the text's SVG element in `source`: that is what is written back
    // outside an envelope, so the text stays text. Kept art (kKeptArt) holds in `source` the
    // element it stands for, drawn by librsvg. Both keep the definitions (gradients, filters,
    // fonts' paths) the element refers to in `defs`, and the element's user space in
    // `toDocument`.
    bool text = false;
    QString source;
    QString defs;

    // Path (and compound path: style and clipping apply to the whole).
    std::vector<Anchor> anchors;
    bool closed = false;
    bool clipping = false;  // the clipping path of its clipped group
    PathStyle style;
    Paints paints;

    // Placed and raster images (and kept art, whose `frame` is its extent): the picture fills
    // `frame` (in its own coordinates, y down as in SVG), which `toDocument` maps into the
    // document.
    QRectF frame;
    QTransform toDocument;
    QString aspect;        // SVG preserveAspectRatio, empty for the default
    QString href;          // placed: the linked file (absolute path or URL)
    QByteArray data;       // raster: the encoded picture
    QString mimeType;      // raster: e.g. image/png
    int bitsPerPixel = 0;  // raster
    int pixelWidth = 0;    // raster
    int pixelHeight = 0;

    // Mesh.
    Mesh mesh;

    // Envelope.
    ArtId contents = kNoArt;
    ArtId meshArt = kNoArt;
    int32_t envelopeOptions = 0;
    int32_t fidelity = 0;

    bool isContainer() const { return type == ArtType::Group || type == ArtType::CompoundPath; }
};

bool operator==(const Art& a, const Art& b);
inline bool operator!=(const Art& a, const Art& b) {
    return !(a == b);
}

struct Layer {
    LayerId id = 0;
    QString name;
    bool visible = true;
    bool editable = true;
    // False for guides: the window and the SVG show them, but pictures (PNG, PDF) leave them
    // out, and plug-ins see the layer as locked, so that no job gathers them.
    bool printed = true;
    ArtId group = kNoArt;  // the top group holding the layer's art
};

struct Artboard {
    QString name;
    Rect bounds;
};

struct DocumentState {
    std::map<ArtId, Art> arts;
    std::vector<Layer> layers;  // back to front
    std::vector<Artboard> artboards;
    int activeArtboard = -1;
    int16_t rulerUnits = plugin::host::RulerUnit::Points;
};

bool operator==(const DocumentState& a, const DocumentState& b);
inline bool operator!=(const DocumentState& a, const DocumentState& b) {
    return !(a == b);
}

class Document {
public:
    Document() = default;
    explicit Document(DocumentState state);

    const DocumentState& state() const { return state_; }
    // Hands the whole document over without copying its art, leaving this one empty; for
    // readers that build a document only to give it away.
    DocumentState releaseState() { return std::exchange(state_, DocumentState{}); }

    // --- Looking things up -----------------------------------------------------------------
    const Art* art(ArtId id) const;
    Art* art(ArtId id);  // for edits; the art's id, parent and members are the tree's business
    const Layer* layer(LayerId id) const;
    Layer* layer(LayerId id);
    const std::vector<Layer>& layers() const { return state_.layers; }
    // The layer whose tree holds art (through groups and envelopes), or null.
    const Layer* layerOf(ArtId id) const;
    int indexInParent(ArtId id) const;

    // --- Building --------------------------------------------------------------------------
    LayerId addLayer(const QString& name);
    // Makes art from `prototype` (its id, parent and members are ignored) and puts it into
    // `container` at `index` (-1 = in front). Returns its id, or kNoArt if the container is
    // not a container.
    ArtId addArt(ArtId container, Art prototype, int index = -1);
    // Makes art that belongs to nothing yet; attach puts it (or detached art) into a container.
    ArtId createArt(Art prototype);
    bool attach(ArtId id, ArtId container, int index = -1);
    // Removes art from its container, keeping it and its members in the document.
    void detach(ArtId id);
    // Detaches all of `ids` with one pass over each container they leave.
    void detach(const std::vector<ArtId>& ids);
    // Removes art with everything inside it. A layer's top group and parts of an envelope
    // cannot be disposed (kStateError).
    Error dispose(ArtId id);
    Error placeNew(ArtType type, plugin::host::PaintOrder order, ArtId prep, ArtId* made);

    void addArtboard(const QString& name, const Rect& bounds);
    std::vector<Artboard>& artboards() { return state_.artboards; }
    const std::vector<Artboard>& artboards() const { return state_.artboards; }
    int activeArtboard() const { return state_.activeArtboard; }
    void setActiveArtboard(int index) { state_.activeArtboard = index; }

    int16_t rulerUnits() const { return state_.rulerUnits; }
    void setRulerUnits(int16_t units) { state_.rulerUnits = units; }

    // --- Walking ---------------------------------------------------------------------------
    // Calls f(art) for every art of every layer, depth first, back to front; f returns false
    // to skip the art's members. Envelopes are not entered.
    template <typename F>
    void walk(F f) const {
        for (const Layer& l : state_.layers)
            walkFrom(l.group, f);
    }
    template <typename F>
    void walkFrom(ArtId id, F& f) const {
        const Art* a = art(id);
        if (!a || !f(*a))
            return;
        for (ArtId m : a->members)
            walkFrom(m, f);
    }

    // The selection: selected art not inside other selected art, in document order. A layer's
    // top group is never part of it itself.
    std::vector<ArtId> selection() const;
    // Everything in the selection: selected art and all art inside it, in document order.
    std::vector<ArtId> selectedArt() const;
    void deselectAll();

    // The geometric extent; see IHost::getArtBounds. `empty` reports art without geometry.
    Rect bounds(ArtId id, bool* empty = nullptr) const;
    // Feeds the outline of a path or compound path (every subpath) to `sink`, without flush;
    // other art feeds nothing.
    void emitOutline(ArtId id, PathSink& sink) const;

    // --- Envelopes -------------------------------------------------------------------------
    Error makeEnvelope(int32_t options, int32_t fidelity, ArtId* envelope);
    Error releaseEnvelope(ArtId envelope);

    // --- Undo ------------------------------------------------------------------------------
    // A command is one undoable step. Commands nest: only the outermost counts.
    void beginCommand();
    void endCommand();
    bool inCommand() const { return depth_ > 0; }
    // With silent on, the running command's changes make no step of their own.
    Error setSilent(bool silent);
    // Puts the document back as it was when the running command began.
    Error undoChanges();
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    bool undo();
    bool redo();
    // The document's place in its history: a new value after every command that changed the
    // document, and the value from before when undo or redo goes back to it. A window keeps
    // the mark of the last save to tell whether anything is left unsaved.
    uint64_t historyMark() const { return mark_; }

private:
    // A place in the history: the document as it was there, and its mark.
    struct HistoryStep {
        DocumentState state;
        uint64_t mark = 0;
    };

    void collectSelection(ArtId id, bool all, bool inside, std::vector<ArtId>& out) const;
    // Whether any art inside `a`, at any depth, is selected.
    bool anyInsideSelected(const Art& a) const;
    void eraseTree(ArtId id);
    // Goes to the top step of `from`, leaving the present on `to`.
    bool step(std::vector<HistoryStep>& from, std::vector<HistoryStep>& to);

    DocumentState state_;
    // Ids are never reused, not even after undo, so that a handle to art that undo took away
    // stays stale instead of coming to name new art.
    uint64_t nextId_ = 1;
    int depth_ = 0;
    bool silent_ = false;
    DocumentState begin_;
    std::vector<HistoryStep> undo_;
    std::vector<HistoryStep> redo_;
    uint64_t mark_ = 0;
    uint64_t nextMark_ = 1;
};

}  // namespace easel
