#pragma once

// The host interface: everything the plug-in asks of the editor that loaded it. The plug-in's
// logic is written against IHost and nothing else; Easel implements it over its own document,
// and a Windows build implements it over the editor's own services.
//
// Common contract of every operation:
// - Each returns an Error: 0 (kNoError) on success, anything else is the host's failure code,
//   which the plug-in passes on to the user unchanged.
// - Outputs go into out-parameters, which must not be null. On failure an out-parameter is
//   left as it was, so a caller reads it only after a 0 result.
// - Every call is made on the host's main thread, the thread that delivered the plug-in's
//   start-up and menu messages. The host is not thread-safe; another thread reaches it only by
//   having a call run on the main thread.
// - Objects of the host are opaque handles owned by the host. A default-constructed handle is
//   the invalid value; an operation given an invalid or stale handle fails with
//   kBadHandleError and does nothing (it never crashes).
// - Strings are UTF-8, null-terminated. The host copies what it keeps.
// - Lengths are points, y grows upward. Rectangles that the host returns are normalised
//   (x0 <= x1, y0 <= y1).

#include <cstdint>
#include <string>

#include "exception.h"
#include "geometry_types.h"

namespace plugin::host {

using Error = int32_t;
constexpr Error kNoError = 0;

// Failure codes Easel reports. Callers treat every non-zero code alike; these names exist so
// that tests and messages can tell them apart.
constexpr Error kBadHandleError = fourCharCode('H', 'N', 'D', '?');    // invalid or stale handle
constexpr Error kBadArgumentError = fourCharCode('A', 'R', 'G', '?');  // value out of range
constexpr Error kWrongKindError = fourCharCode('K', 'N', 'D', '?');    // art of another type
constexpr Error kNoDocumentError = fourCharCode('D', 'O', 'C', '?');   // no document is open
constexpr Error kNoSelectionError = fourCharCode('S', 'E', 'L', '?');  // nothing selected
constexpr Error kNotFoundError = fourCharCode('N', 'O', 'N', 'E');     // no such name or index
constexpr Error kStateError = fourCharCode('S', 'T', 'A', '?');  // not possible at this moment

// An opaque reference to a host object. Value 0 is the invalid handle.
template <typename Tag>
class Handle {
public:
    constexpr Handle() = default;
    constexpr explicit Handle(uint64_t value) : value_(value) {}

    constexpr uint64_t value() const { return value_; }
    constexpr bool valid() const { return value_ != 0; }
    constexpr explicit operator bool() const { return valid(); }

    friend constexpr bool operator==(Handle a, Handle b) { return a.value_ == b.value_; }
    friend constexpr bool operator!=(Handle a, Handle b) { return a.value_ != b.value_; }
    friend constexpr bool operator<(Handle a, Handle b) { return a.value_ < b.value_; }

private:
    uint64_t value_ = 0;
};

using ArtHandle = Handle<struct ArtTag>;
using LayerHandle = Handle<struct LayerTag>;
using ArtSetHandle = Handle<struct ArtSetTag>;
using MenuItemHandle = Handle<struct MenuItemTag>;
using MenuGroupHandle = Handle<struct MenuGroupTag>;
using MeshVertexHandle = Handle<struct MeshVertexTag>;

// The platform's handle of a top-level window (an HWND on Windows, an X11 or Wayland surface
// id here), carried as an integer so that this header needs no system header.
using NativeWindow = uintptr_t;
constexpr NativeWindow kNoWindow = 0;

// 16-bit art type codes.
enum class ArtType : int16_t {
    Unknown = 0,
    Group = 1,
    Path = 2,
    CompoundPath = 3,  // a container of paths painted as one shape (holes, letters)
    Placed = 7,        // a linked image: the pixels stay in their file
    Raster = 9,        // an embedded image
    Envelope = 10,     // art bent by a mesh; see makeEnvelopeFromSelection
    Mesh = 11,
    Foreign = 14,      // art the host keeps and draws but does not take apart
};

// Art attribute bits, for getArtUserAttr and setArtUserAttr.
struct ArtAttr {
    static constexpr int32_t Selected = 1;
    static constexpr int32_t Locked = 2;
    static constexpr int32_t Hidden = 4;
};

// Where newPathArt puts the new art relative to `prep`. Members of a group are kept in paint
// order, back to front: "above" is later in that order.
enum class PaintOrder : int16_t {
    Above = 1,        // directly in front of prep, in prep's group
    Below = 2,        // directly behind prep, in prep's group
    InsideTop = 3,    // last member of the group prep
    InsideBottom = 4  // first member of the group prep
};

// Ruler-unit codes of getDocumentRulerUnits.
struct RulerUnit {
    static constexpr int16_t None = 0;
    static constexpr int16_t Inches = 1;
    static constexpr int16_t Centimeters = 2;
    static constexpr int16_t Points = 3;
    static constexpr int16_t Picas = 4;
    static constexpr int16_t Millimeters = 5;
    static constexpr int16_t Pixels = 6;
    static constexpr int16_t Q = 7;  // quarter millimetres
    static constexpr int16_t Feet = 8;
};

// Menu item options.
constexpr int32_t kMenuWantsUpdate = 1;

// The three words of getUpdateFlags.
struct UpdateFlags {
    int32_t inArtwork = 0;    // bit (1 << type) for every art type present in the document
    int32_t selectedArt = 0;  // bit (1 << type) for every art type in the selection
    int32_t conditions = 0;   // kCondition... bits
};
constexpr int32_t kConditionSelectionEditable = 1 << 0;  // some selected art may be changed
constexpr int32_t kConditionDocumentOpen = 1 << 6;

// One anchor of a path: the point, the handle of the curve arriving at it (`in`) and of the
// curve leaving it (`out`). A handle equal to the point means a straight side. `corner` is
// false for a smooth point whose handles stay in line when edited.
struct PathSegment {
    Point p;
    Point in;
    Point out;
    bool corner = true;
};

enum class ColorKind : int16_t {
    Rgb = 0,   // red, green, blue in 0..1; codes 1..5 are kept for other colour models
    None = 6,  // no colour
};

struct Color {
    ColorKind kind = ColorKind::Rgb;
    double red = 0;
    double green = 0;
    double blue = 0;
};

struct PathStyle {
    bool fillPaint = false;
    Color fill;
    bool evenOdd = false;  // fill rule; false is non-zero
    double fillOpacity = 1;
    bool strokePaint = false;
    Color stroke;
    double strokeWidth = 0;
    double strokeOpacity = 1;
    int16_t lineCap = 0;    // 0 butt, 1 round, 2 square
    int16_t lineJoin = 0;   // 0 miter, 1 round, 2 bevel
    double miterLimit = 0;  // below 1 means the default, 4
    double resolution = 0;  // output resolution for flattening, dots per inch; 0 = default
};

struct RasterRecord {
    int16_t bitsPerPixel = 0;  // 1 for one-bit (monochrome) images
    int32_t width = 0;         // pixels
    int32_t height = 0;
};

// Critical goes with error texts, Information with notices.
enum class AlertIcon : int16_t { Critical = 0, Information = 1 };

class IHost {
public:
    virtual ~IHost();

    // --- Menus ---------------------------------------------------------------------------
    // Adds an item at the end of the menu group named `group` (one of the host's own groups,
    // such as "Objects Paths", or one made by addMenuGroupAsSubmenu). `options` holds
    // kMenuWantsUpdate for an item whose enabled state the plug-in keeps current. The item
    // lives as long as the host; it starts enabled. Unknown group: kNotFoundError.
    virtual Error addMenuItem(const char* group, const char* text, int32_t options,
                              MenuItemHandle* item) = 0;
    // Makes a new menu group named `group` and hangs it as the submenu of `parent`. The name
    // must be new (kStateError otherwise).
    virtual Error addMenuGroupAsSubmenu(const char* group, int32_t options, MenuItemHandle parent,
                                        MenuGroupHandle* made) = 0;
    // The state of the document as a menu update sees it.
    virtual Error getUpdateFlags(UpdateFlags* flags) = 0;
    virtual Error enableMenuItem(MenuItemHandle item) = 0;
    virtual Error disableMenuItem(MenuItemHandle item) = 0;

    // --- Runtime and context -------------------------------------------------------------
    // The host's major version (25 for the 2021 release).
    virtual Error getAppMajorVersion(int32_t* major) = 0;
    // The host's main window, to own the plug-in's windows; kNoWindow when the host runs
    // without one (Easel's batch mode), which is not an error.
    virtual Error getMainWindow(NativeWindow* window) = 0;

    // --- Document ------------------------------------------------------------------------
    // The ruler unit, a RulerUnit code. Other values may come from a newer host.
    virtual Error getDocumentRulerUnits(int16_t* units) = 0;
    // Asks for the document to be shown again; returns at once. The repaint itself happens
    // when the host's event loop runs, or inside serviceRepaints.
    virtual Error redrawDocument() = 0;

    // --- Undo ----------------------------------------------------------------------------
    // Every menu command the host runs is one undoable step. With silent on, the command's
    // changes make no step of their own when the command ends (the next Undo takes them back
    // together with the step before). Silent mode ends with the command.
    virtual Error setUndoSilent(bool silent) = 0;
    // Puts the document back exactly as it was when the running command began: the
    // selection, every added or removed art, every name, attribute and mesh. Handles of art
    // that existed then are valid again; handles of art made since are stale. Only inside a
    // menu command (kStateError otherwise).
    virtual Error undoChanges() = 0;

    // --- Envelopes -----------------------------------------------------------------------
    // Wraps the selection (the selected art not inside another selected art) into a new
    // envelope, which takes the place of the frontmost selected art and becomes the
    // selection. Its contents are that art (a new group of it, when several are selected);
    // its object is a one-patch mesh whose corners lie on the contents' bounds, with straight
    // handles. `options` and `fidelity` (0..100) tune the bending. Nothing selected:
    // kNoSelectionError.
    virtual Error makeEnvelopeFromSelection(int32_t options, int32_t fidelity,
                                            ArtHandle* envelope) = 0;
    // The envelope's mesh (ArtType::Mesh), valid while the envelope lives.
    virtual Error getEnvelopeObject(ArtHandle envelope, ArtHandle* object) = 0;
    // The envelope's contents, valid while the envelope lives.
    virtual Error getEnvelopeContents(ArtHandle envelope, ArtHandle* contents) = 0;
    // Puts the contents back in the envelope's place, unbent, with the mesh above them as a
    // stand-alone mesh art (the handle from getEnvelopeObject stays valid and may be
    // disposed). The envelope's handle becomes stale.
    virtual Error releaseEnvelope(ArtHandle envelope) = 0;

    // --- Art -----------------------------------------------------------------------------
    // Makes an empty, unnamed, unselected path placed relative to `prep` by `order`.
    virtual Error newPathArt(PaintOrder order, ArtHandle prep, ArtHandle* art) = 0;
    // Removes art and everything inside it; their handles become stale. A layer's top group
    // and the parts of a live envelope cannot be disposed (kStateError).
    virtual Error disposeArt(ArtHandle art) = 0;
    virtual Error getArtType(ArtHandle art, ArtType* type) = 0;
    // *attr = the art's ArtAttr bits, masked by `mask`.
    virtual Error getArtUserAttr(ArtHandle art, int32_t mask, int32_t* attr) = 0;
    // Sets the bits of `mask` to their values in `attr`; other bits keep their value.
    virtual Error setArtUserAttr(ArtHandle art, int32_t mask, int32_t attr) = 0;
    // The geometric extent (strokes not included). A group's extent is the union of its
    // members that are not hidden, clipped-away parts included; an empty group has the
    // all-zero rectangle.
    virtual Error getArtBounds(ArtHandle art, Rect* bounds) = 0;
    // The first member in paint order (the backmost) of a group or compound path; the
    // invalid handle (and success) when it has none or is not a container.
    virtual Error getArtFirstChild(ArtHandle art, ArtHandle* child) = 0;
    // The next member of the same container, in front of `art`; the invalid handle (and
    // success) after the last.
    virtual Error getArtSibling(ArtHandle art, ArtHandle* sibling) = 0;
    // The layer's top group, which holds all of the layer's art.
    virtual Error getFirstArtOfLayer(LayerHandle layer, ArtHandle* group) = 0;
    virtual Error getArtName(ArtHandle art, std::string* name) = 0;
    virtual Error setArtName(ArtHandle art, const char* name) = 0;
    // The art's note: free UTF-8 text the user never sees on the canvas, kept with the art
    // in the document. The empty string when none was set.
    virtual Error getArtNote(ArtHandle art, std::string* note) = 0;
    virtual Error setArtNote(ArtHandle art, const char* note) = 0;
    // Whether the art is the clipping path of its clipped group.
    virtual Error isArtClipping(ArtHandle art, bool* clipping) = 0;

    // --- Art sets: host-owned lists of art, alive until disposeArtSet ----------------------
    virtual Error newArtSet(ArtSetHandle* set) = 0;
    // Replaces the set's contents by the selection (selected art not inside another selected
    // art), in document order: first layer first, back to front inside each group.
    virtual Error selectedArtSet(ArtSetHandle set) = 0;
    virtual Error countArtSet(ArtSetHandle set, int32_t* count) = 0;
    virtual Error indexArtSet(ArtSetHandle set, int32_t index, ArtHandle* art) = 0;
    virtual Error disposeArtSet(ArtSetHandle set) = 0;

    // --- Layers, first layer = backmost --------------------------------------------------
    virtual Error countLayers(int32_t* count) = 0;
    virtual Error getNthLayer(int32_t n, LayerHandle* layer) = 0;
    virtual Error getLayerVisible(LayerHandle layer, bool* visible) = 0;
    virtual Error getLayerEditable(LayerHandle layer, bool* editable) = 0;
    // Clears the selected attribute of every art of the layer, its top group included.
    virtual Error deselectArtOnLayer(LayerHandle layer) = 0;

    // --- Paths ---------------------------------------------------------------------------
    // Overwrites segments first .. first + count - 1, growing the path when they reach past
    // its end. `first` may not exceed the current segment count.
    virtual Error setPathSegments(ArtHandle path, int32_t first, int32_t count,
                                  const PathSegment* segments) = 0;
    virtual Error setPathClosed(ArtHandle path, bool closed) = 0;
    virtual Error setPathStyle(ArtHandle path, const PathStyle& style) = 0;

    // --- Matching art --------------------------------------------------------------------
    // Every art in the selection: selected art and everything inside a selected group or
    // compound path, in document order. The array belongs to the caller until it hands it
    // back through freeArtArray; *arts is null when *count is 0.
    virtual Error getSelectedArt(ArtHandle** arts, int32_t* count) = 0;
    // Frees an array from getSelectedArt. Null is accepted and does nothing.
    virtual Error freeArtArray(ArtHandle* arts) = 0;

    // --- Rasters and groups --------------------------------------------------------------
    virtual Error getRasterRecord(ArtHandle raster, RasterRecord* record) = 0;
    // Whether the group is clipped by its clipping-path members.
    virtual Error getGroupClipped(ArtHandle group, bool* clipped) = 0;

    // --- Meshes --------------------------------------------------------------------------
    // A mesh is a grid of `columns` x `rows` Bezier patches over (columns + 1) x (rows + 1)
    // vertices. Vertex (i, j): i runs along the u direction (0 .. columns), j along v
    // (0 .. rows). Each patch is the Coons patch of its four cubic sides; the side from
    // vertex (i, j) to (i + 1, j) uses the tangent ends (0, 0) of the first and (0, 1) of the
    // second, and likewise in v.
    virtual Error getMeshSize(ArtHandle mesh, int32_t* columns, int32_t* rows) = 0;
    // A handle to vertex (i, j), valid until releaseMeshVertex or the next change of the
    // mesh's grid. Every vertex handle must be released.
    virtual Error getMeshVertex(ArtHandle mesh, int32_t i, int32_t j, MeshVertexHandle* vertex) = 0;
    // Inserts a grid line across the whole mesh at u, a fractional position in grid-index
    // space strictly between two existing lines (between line k and k + 1 at u = k + t).
    // The patches it crosses are split without changing the mesh's shape. *index is the new
    // line's index (k + 1); lines after it move up by one. u on or outside an existing line:
    // kBadArgumentError.
    virtual Error insertMeshU(ArtHandle mesh, double u, int32_t* index) = 0;
    virtual Error insertMeshV(ArtHandle mesh, double v, int32_t* index) = 0;
    // Deletes the inner u line through u and the inner v line through v; the patches on both
    // sides merge into one, so that deleting a line just inserted gives the mesh back as it
    // was. A coordinate that is not on an inner grid line (fractional, or on the border)
    // deletes nothing in its direction.
    virtual Error deleteMeshGridLines(ArtHandle mesh, double u, double v) = 0;

    // --- Mesh vertices -------------------------------------------------------------------
    // Moves the vertex; its tangent ends keep their absolute positions.
    virtual Error setMeshVertexPoint(MeshVertexHandle vertex, const Point& point) = 0;
    virtual Error getMeshVertexPoint(MeshVertexHandle vertex, Point* point) = 0;
    // The index of the tangent along `axis` (0 = u, 1 = v) pointing to increasing (sense 0)
    // or decreasing (sense 1) grid index, or -1 (and success) when the vertex lies on the
    // border on that side and has none.
    virtual Error findMeshVertexTangent(MeshVertexHandle vertex, int32_t axis, int32_t sense,
                                        int32_t* index) = 0;
    // Places the end of tangent `index` at an absolute point.
    virtual Error setMeshVertexTangentEnd(MeshVertexHandle vertex, int32_t index,
                                          const Point& end) = 0;
    virtual Error getMeshVertexTangentEnd(MeshVertexHandle vertex, int32_t index, Point* end) = 0;
    virtual Error releaseMeshVertex(MeshVertexHandle vertex) = 0;

    // --- Artboards -----------------------------------------------------------------------
    // No artboard at all: kNotFoundError.
    virtual Error getActiveArtboardIndex(int32_t* index) = 0;
    virtual Error getArtboardBounds(int32_t index, Rect* bounds) = 0;

    // --- Platform services -----------------------------------------------------------------
    // Shows a message to the user under `caption` and returns when the user has closed it.
    // A host without a window writes it to its standard error instead.
    virtual Error alert(AlertIcon icon, const char* caption, const char* text) = 0;
    // Lets the host repaint what changed (after redrawDocument) without handling any user
    // input, and returns promptly. A plug-in loop that keeps the main thread busy calls this
    // regularly so that the document stays live on screen.
    virtual Error serviceRepaints() = 0;
};

}  // namespace plugin::host
