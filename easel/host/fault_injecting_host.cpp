/*
 * Wraps another IHost so tests can make chosen host calls fail. Every override first asks fault()
 * with its own HostOp. fault() bumps that operation's call counter and compares it with the Fault
 * set by failCall or failFrom. It then either returns the stored code, skipping the inner host, or
 * lets the wrapper forward the arguments unchanged. Counters, faults and the failure log are
 * indexed by the HostOp value, so each operation is counted and failed on its own. hostOpName maps
 * the same index to the interface name for messages.
 */
#include "fault_injecting_host.h"

namespace easel {

// Looks the name up by the enum's underlying value, so the array must list names in exactly the
// HostOp order. Any value at or past kHostOpCount, Count_ included, gives "?".
const char* hostOpName(HostOp op) {
    static const char* const names[] = {
        "addMenuItem",
        "addMenuGroupAsSubmenu",
        "getUpdateFlags",
        "enableMenuItem",
        "disableMenuItem",
        "getAppMajorVersion",
        "getMainWindow",
        "getDocumentRulerUnits",
        "redrawDocument",
        "setUndoSilent",
        "undoChanges",
        "makeEnvelopeFromSelection",
        "getEnvelopeObject",
        "getEnvelopeContents",
        "releaseEnvelope",
        "newPathArt",
        "disposeArt",
        "getArtType",
        "getArtUserAttr",
        "setArtUserAttr",
        "getArtBounds",
        "getArtFirstChild",
        "getArtSibling",
        "getFirstArtOfLayer",
        "getArtName",
        "setArtName",
        "getArtNote",
        "setArtNote",
        "isArtClipping",
        "newArtSet",
        "selectedArtSet",
        "countArtSet",
        "indexArtSet",
        "disposeArtSet",
        "countLayers",
        "getNthLayer",
        "getLayerVisible",
        "getLayerEditable",
        "deselectArtOnLayer",
        "setPathSegments",
        "setPathClosed",
        "setPathStyle",
        "getSelectedArt",
        "freeArtArray",
        "getRasterRecord",
        "getGroupClipped",
        "getMeshSize",
        "getMeshVertex",
        "insertMeshU",
        "insertMeshV",
        "deleteMeshGridLines",
        "setMeshVertexPoint",
        "getMeshVertexPoint",
        "findMeshVertexTangent",
        "setMeshVertexTangentEnd",
        "getMeshVertexTangentEnd",
        "releaseMeshVertex",
        "getActiveArtboardIndex",
        "getArtboardBounds",
        "alert",
        "serviceRepaints",
    };
    // Catches an operation added to or removed from one list but not the other. A swap of two
    // entries still compiles and would give the wrong name.
    static_assert(sizeof(names) / sizeof(names[0]) == kHostOpCount);
    const size_t i = static_cast<size_t>(op);
    return i < kHostOpCount ? names[i] : "?";
}

// Stores an absolute call number. With 3 calls already made, nth = 2 sets from = 5, so call 4
// passes, call 5 fails, and call 6 passes again because once is true. A later failCall or failFrom
// for the same op replaces this one, since each op holds a single Fault.
void FaultInjectingHost::failCall(HostOp op, int nth, Error code) {
    const size_t i = static_cast<size_t>(op);
    // An nth of 0 or less puts from at or below the current count. Counts only grow, so such a
    // one-shot fault never fires.
    faults_[i] = Fault{calls_[i] + nth, true, code};
}

// Same arithmetic as failCall but with once false. With 3 calls made and nth = 2, calls 5, 6, 7
// and onward all fail until clearFaults or a new fault for the op. An nth of 1 or less fails the
// very next call, except when no call has been made yet and nth is 0, which gives from = 0,
// meaning no fault.
void FaultInjectingHost::failFrom(HostOp op, int nth, Error code) {
    const size_t i = static_cast<size_t>(op);
    faults_[i] = Fault{calls_[i] + nth, false, code};
}

// Resets every Fault to from = 0, which fault() reads as no fault. Call counts and failures_ are
// kept, so nth values passed afterwards still count from the current totals.
void FaultInjectingHost::clearFaults() {
    faults_.fill(Fault{});
}

// Called once at the top of every wrapper. It returns the code to hand back, or kNoError to let
// the wrapper reach the inner host.
Error FaultInjectingHost::fault(HostOp op) {
    const size_t i = static_cast<size_t>(op);
    // Counts before deciding, so calls_ includes failed calls and the first call of an op is
    // number 1, matching the 1-based from.
    const int call = ++calls_[i];
    const Fault& f = faults_[i];
    // Three ways to pass: no fault set (from 0), the fault's first call not reached yet, or a
    // one-shot fault whose single call has gone by. Example: with from = 5, once true passes calls
    // 4 and 6, while once false passes 4 but fails 6.
    if (f.from == 0 || call < f.from || (f.once && call != f.from))
        return plugin::host::kNoError;
    // Only calls that take the failing path are logged, in call order, with repeats of the same op
    // kept.
    failures_.push_back(op);
    // The wrappers test the result as a boolean. A fault set with code 0 is therefore logged here,
    // yet the call still goes on to the inner host.
    return f.code;
}

// Every wrapper has this shape. A fault returns early, and this layer leaves the outputs (here
// *item) untouched. Otherwise the arguments and the inner host's result pass through unchanged.
Error FaultInjectingHost::addMenuItem(const char* group, const char* text, int32_t options,
                                      MenuItemHandle* item) {
    if (const Error e = fault(HostOp::AddMenuItem))
        return e;
    return inner_.addMenuItem(group, text, options, item);
}

Error FaultInjectingHost::addMenuGroupAsSubmenu(const char* group, int32_t options,
                                                MenuItemHandle parent, MenuGroupHandle* made) {
    if (const Error e = fault(HostOp::AddMenuGroupAsSubmenu))
        return e;
    return inner_.addMenuGroupAsSubmenu(group, options, parent, made);
}

Error FaultInjectingHost::getUpdateFlags(UpdateFlags* flags) {
    if (const Error e = fault(HostOp::GetUpdateFlags))
        return e;
    return inner_.getUpdateFlags(flags);
}

Error FaultInjectingHost::enableMenuItem(MenuItemHandle item) {
    if (const Error e = fault(HostOp::EnableMenuItem))
        return e;
    return inner_.enableMenuItem(item);
}

Error FaultInjectingHost::disableMenuItem(MenuItemHandle item) {
    if (const Error e = fault(HostOp::DisableMenuItem))
        return e;
    return inner_.disableMenuItem(item);
}

Error FaultInjectingHost::getAppMajorVersion(int32_t* major) {
    if (const Error e = fault(HostOp::GetAppMajorVersion))
        return e;
    return inner_.getAppMajorVersion(major);
}

Error FaultInjectingHost::getMainWindow(NativeWindow* window) {
    if (const Error e = fault(HostOp::GetMainWindow))
        return e;
    return inner_.getMainWindow(window);
}

Error FaultInjectingHost::getDocumentRulerUnits(int16_t* units) {
    if (const Error e = fault(HostOp::GetDocumentRulerUnits))
        return e;
    return inner_.getDocumentRulerUnits(units);
}

// When the fault fires, the inner host is never asked to redraw.
Error FaultInjectingHost::redrawDocument() {
    if (const Error e = fault(HostOp::RedrawDocument))
        return e;
    return inner_.redrawDocument();
}

Error FaultInjectingHost::setUndoSilent(bool silent) {
    if (const Error e = fault(HostOp::SetUndoSilent))
        return e;
    return inner_.setUndoSilent(silent);
}

// A faulted call returns before the inner host, so the inner host undoes nothing.
Error FaultInjectingHost::undoChanges() {
    if (const Error e = fault(HostOp::UndoChanges))
        return e;
    return inner_.undoChanges();
}

// Counted as one op whatever the options or fidelity, so failCall with nth 1 hits the next
// envelope request regardless of its arguments.
Error FaultInjectingHost::makeEnvelopeFromSelection(int32_t options, int32_t fidelity,
                                                    ArtHandle* envelope) {
    if (const Error e = fault(HostOp::MakeEnvelopeFromSelection))
        return e;
    return inner_.makeEnvelopeFromSelection(options, fidelity, envelope);
}

Error FaultInjectingHost::getEnvelopeObject(ArtHandle envelope, ArtHandle* object) {
    if (const Error e = fault(HostOp::GetEnvelopeObject))
        return e;
    return inner_.getEnvelopeObject(envelope, object);
}

Error FaultInjectingHost::getEnvelopeContents(ArtHandle envelope, ArtHandle* contents) {
    if (const Error e = fault(HostOp::GetEnvelopeContents))
        return e;
    return inner_.getEnvelopeContents(envelope, contents);
}

// A faulted release skips the inner call entirely, leaving the envelope as the inner host had it.
Error FaultInjectingHost::releaseEnvelope(ArtHandle envelope) {
    if (const Error e = fault(HostOp::ReleaseEnvelope))
        return e;
    return inner_.releaseEnvelope(envelope);
}

Error FaultInjectingHost::newPathArt(PaintOrder order, ArtHandle prep, ArtHandle* art) {
    if (const Error e = fault(HostOp::NewPathArt))
        return e;
    return inner_.newPathArt(order, prep, art);
}

Error FaultInjectingHost::disposeArt(ArtHandle art) {
    if (const Error e = fault(HostOp::DisposeArt))
        return e;
    return inner_.disposeArt(art);
}

Error FaultInjectingHost::getArtType(ArtHandle art, ArtType* type) {
    if (const Error e = fault(HostOp::GetArtType))
        return e;
    return inner_.getArtType(art, type);
}

Error FaultInjectingHost::getArtUserAttr(ArtHandle art, int32_t mask, int32_t* attr) {
    if (const Error e = fault(HostOp::GetArtUserAttr))
        return e;
    return inner_.getArtUserAttr(art, mask, attr);
}

Error FaultInjectingHost::setArtUserAttr(ArtHandle art, int32_t mask, int32_t attr) {
    if (const Error e = fault(HostOp::SetArtUserAttr))
        return e;
    return inner_.setArtUserAttr(art, mask, attr);
}

Error FaultInjectingHost::getArtBounds(ArtHandle art, Rect* bounds) {
    if (const Error e = fault(HostOp::GetArtBounds))
        return e;
    return inner_.getArtBounds(art, bounds);
}

Error FaultInjectingHost::getArtFirstChild(ArtHandle art, ArtHandle* child) {
    if (const Error e = fault(HostOp::GetArtFirstChild))
        return e;
    return inner_.getArtFirstChild(art, child);
}

Error FaultInjectingHost::getArtSibling(ArtHandle art, ArtHandle* sibling) {
    if (const Error e = fault(HostOp::GetArtSibling))
        return e;
    return inner_.getArtSibling(art, sibling);
}

Error FaultInjectingHost::getFirstArtOfLayer(LayerHandle layer, ArtHandle* group) {
    if (const Error e = fault(HostOp::GetFirstArtOfLayer))
        return e;
    return inner_.getFirstArtOfLayer(layer, group);
}

// The string behind name is not touched when the fault fires, so a caller sees whatever it held
// before.
Error FaultInjectingHost::getArtName(ArtHandle art, std::string* name) {
    if (const Error e = fault(HostOp::GetArtName))
        return e;
    return inner_.getArtName(art, name);
}

Error FaultInjectingHost::setArtName(ArtHandle art, const char* name) {
    if (const Error e = fault(HostOp::SetArtName))
        return e;
    return inner_.setArtName(art, name);
}

Error FaultInjectingHost::getArtNote(ArtHandle art, std::string* note) {
    if (const Error e = fault(HostOp::GetArtNote))
        return e;
    return inner_.getArtNote(art, note);
}

Error FaultInjectingHost::setArtNote(ArtHandle art, const char* note) {
    if (const Error e = fault(HostOp::SetArtNote))
        return e;
    return inner_.setArtNote(art, note);
}

Error FaultInjectingHost::isArtClipping(ArtHandle art, bool* clipping) {
    if (const Error e = fault(HostOp::IsArtClipping))
        return e;
    return inner_.isArtClipping(art, clipping);
}

Error FaultInjectingHost::newArtSet(ArtSetHandle* set) {
    if (const Error e = fault(HostOp::NewArtSet))
        return e;
    return inner_.newArtSet(set);
}

Error FaultInjectingHost::selectedArtSet(ArtSetHandle set) {
    if (const Error e = fault(HostOp::SelectedArtSet))
        return e;
    return inner_.selectedArtSet(set);
}

Error FaultInjectingHost::countArtSet(ArtSetHandle set, int32_t* count) {
    if (const Error e = fault(HostOp::CountArtSet))
        return e;
    return inner_.countArtSet(set, count);
}

// Faults count calls, not indexes. failCall(IndexArtSet, 3, code) fails the third lookup after it
// was set, whichever index that lookup asks for.
Error FaultInjectingHost::indexArtSet(ArtSetHandle set, int32_t index, ArtHandle* art) {
    if (const Error e = fault(HostOp::IndexArtSet))
        return e;
    return inner_.indexArtSet(set, index, art);
}

Error FaultInjectingHost::disposeArtSet(ArtSetHandle set) {
    if (const Error e = fault(HostOp::DisposeArtSet))
        return e;
    return inner_.disposeArtSet(set);
}

Error FaultInjectingHost::countLayers(int32_t* count) {
    if (const Error e = fault(HostOp::CountLayers))
        return e;
    return inner_.countLayers(count);
}

Error FaultInjectingHost::getNthLayer(int32_t n, LayerHandle* layer) {
    if (const Error e = fault(HostOp::GetNthLayer))
        return e;
    return inner_.getNthLayer(n, layer);
}

Error FaultInjectingHost::getLayerVisible(LayerHandle layer, bool* visible) {
    if (const Error e = fault(HostOp::GetLayerVisible))
        return e;
    return inner_.getLayerVisible(layer, visible);
}

Error FaultInjectingHost::getLayerEditable(LayerHandle layer, bool* editable) {
    if (const Error e = fault(HostOp::GetLayerEditable))
        return e;
    return inner_.getLayerEditable(layer, editable);
}

Error FaultInjectingHost::deselectArtOnLayer(LayerHandle layer) {
    if (const Error e = fault(HostOp::DeselectArtOnLayer))
        return e;
    return inner_.deselectArtOnLayer(layer);
}

Error FaultInjectingHost::setPathSegments(ArtHandle path, int32_t first, int32_t count,
                                          const PathSegment* segments) {
    if (const Error e = fault(HostOp::SetPathSegments))
        return e;
    return inner_.setPathSegments(path, first, count, segments);
}

Error FaultInjectingHost::setPathClosed(ArtHandle path, bool closed) {
    if (const Error e = fault(HostOp::SetPathClosed))
        return e;
    return inner_.setPathClosed(path, closed);
}

Error FaultInjectingHost::setPathStyle(ArtHandle path, const PathStyle& style) {
    if (const Error e = fault(HostOp::SetPathStyle))
        return e;
    return inner_.setPathStyle(path, style);
}

// On a fault neither *arts nor *count is written here, so both keep the caller's prior values.
Error FaultInjectingHost::getSelectedArt(ArtHandle** arts, int32_t* count) {
    if (const Error e = fault(HostOp::GetSelectedArt))
        return e;
    return inner_.getSelectedArt(arts, count);
}

// A faulted free never passes arts on to the inner host.
Error FaultInjectingHost::freeArtArray(ArtHandle* arts) {
    if (const Error e = fault(HostOp::FreeArtArray))
        return e;
    return inner_.freeArtArray(arts);
}

Error FaultInjectingHost::getRasterRecord(ArtHandle raster, RasterRecord* record) {
    if (const Error e = fault(HostOp::GetRasterRecord))
        return e;
    return inner_.getRasterRecord(raster, record);
}

Error FaultInjectingHost::getGroupClipped(ArtHandle group, bool* clipped) {
    if (const Error e = fault(HostOp::GetGroupClipped))
        return e;
    return inner_.getGroupClipped(group, clipped);
}

Error FaultInjectingHost::getMeshSize(ArtHandle mesh, int32_t* columns, int32_t* rows) {
    if (const Error e = fault(HostOp::GetMeshSize))
        return e;
    return inner_.getMeshSize(mesh, columns, rows);
}

Error FaultInjectingHost::getMeshVertex(ArtHandle mesh, int32_t i, int32_t j,
                                        MeshVertexHandle* vertex) {
    if (const Error e = fault(HostOp::GetMeshVertex))
        return e;
    return inner_.getMeshVertex(mesh, i, j, vertex);
}

// InsertMeshU and InsertMeshV have separate counters and faults, so failing one leaves the other
// passing.
Error FaultInjectingHost::insertMeshU(ArtHandle mesh, double u, int32_t* index) {
    if (const Error e = fault(HostOp::InsertMeshU))
        return e;
    return inner_.insertMeshU(mesh, u, index);
}

Error FaultInjectingHost::insertMeshV(ArtHandle mesh, double v, int32_t* index) {
    if (const Error e = fault(HostOp::InsertMeshV))
        return e;
    return inner_.insertMeshV(mesh, v, index);
}

Error FaultInjectingHost::deleteMeshGridLines(ArtHandle mesh, double u, double v) {
    if (const Error e = fault(HostOp::DeleteMeshGridLines))
        return e;
    return inner_.deleteMeshGridLines(mesh, u, v);
}

Error FaultInjectingHost::setMeshVertexPoint(MeshVertexHandle vertex, const Point& point) {
    if (const Error e = fault(HostOp::SetMeshVertexPoint))
        return e;
    return inner_.setMeshVertexPoint(vertex, point);
}

Error FaultInjectingHost::getMeshVertexPoint(MeshVertexHandle vertex, Point* point) {
    if (const Error e = fault(HostOp::GetMeshVertexPoint))
        return e;
    return inner_.getMeshVertexPoint(vertex, point);
}

Error FaultInjectingHost::findMeshVertexTangent(MeshVertexHandle vertex, int32_t axis,
                                                int32_t sense, int32_t* index) {
    if (const Error e = fault(HostOp::FindMeshVertexTangent))
        return e;
    return inner_.findMeshVertexTangent(vertex, axis, sense, index);
}

Error FaultInjectingHost::setMeshVertexTangentEnd(MeshVertexHandle vertex, int32_t index,
                                                  const Point& end) {
    if (const Error e = fault(HostOp::SetMeshVertexTangentEnd))
        return e;
    return inner_.setMeshVertexTangentEnd(vertex, index, end);
}

Error FaultInjectingHost::getMeshVertexTangentEnd(MeshVertexHandle vertex, int32_t index,
                                                  Point* end) {
    if (const Error e = fault(HostOp::GetMeshVertexTangentEnd))
        return e;
    return inner_.getMeshVertexTangentEnd(vertex, index, end);
}

Error FaultInjectingHost::releaseMeshVertex(MeshVertexHandle vertex) {
    if (const Error e = fault(HostOp::ReleaseMeshVertex))
        return e;
    return inner_.releaseMeshVertex(vertex);
}

Error FaultInjectingHost::getActiveArtboardIndex(int32_t* index) {
    if (const Error e = fault(HostOp::GetActiveArtboardIndex))
        return e;
    return inner_.getActiveArtboardIndex(index);
}

Error FaultInjectingHost::getArtboardBounds(int32_t index, Rect* bounds) {
    if (const Error e = fault(HostOp::GetArtboardBounds))
        return e;
    return inner_.getArtboardBounds(index, bounds);
}

// A fault keeps the alert from reaching the inner host, so icon, caption and text are never passed
// on.
Error FaultInjectingHost::alert(AlertIcon icon, const char* caption, const char* text) {
    if (const Error e = fault(HostOp::Alert))
        return e;
    return inner_.alert(icon, caption, text);
}

// Last operation before Count_ in HostOp order, matching the final name in hostOpName's table.
Error FaultInjectingHost::serviceRepaints() {
    if (const Error e = fault(HostOp::ServiceRepaints))
        return e;
    return inner_.serviceRepaints();
}

}  // namespace easel
