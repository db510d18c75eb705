#pragma once

// A host that passes every call on to another host, except the calls chosen to fail: the n-th
// call of an operation, counted from the moment the fault is set, returns the chosen code
// without reaching the inner host. The plug-in's tests use it to reach every "Can't ..." path.
//
//   FaultInjectingHost host(easel);
//   host.failCall(HostOp::MakeEnvelopeFromSelection, 1, 5);  // the next envelope fails
//
// Like every host it is used on one thread.

#include <array>
#include <cstddef>
#include <vector>

#include "host.h"

namespace easel {

using plugin::host::Error;

// One value per operation of IHost, in the interface's order.
enum class HostOp {
    AddMenuItem,
    AddMenuGroupAsSubmenu,
    GetUpdateFlags,
    EnableMenuItem,
    DisableMenuItem,
    GetAppMajorVersion,
    GetMainWindow,
    GetDocumentRulerUnits,
    RedrawDocument,
    SetUndoSilent,
    UndoChanges,
    MakeEnvelopeFromSelection,
    GetEnvelopeObject,
    GetEnvelopeContents,
    ReleaseEnvelope,
    NewPathArt,
    DisposeArt,
    GetArtType,
    GetArtUserAttr,
    SetArtUserAttr,
    GetArtBounds,
    GetArtFirstChild,
    GetArtSibling,
    GetFirstArtOfLayer,
    GetArtName,
    SetArtName,
    GetArtNote,
    SetArtNote,
    IsArtClipping,
    NewArtSet,
    SelectedArtSet,
    CountArtSet,
    IndexArtSet,
    DisposeArtSet,
    CountLayers,
    GetNthLayer,
    GetLayerVisible,
    GetLayerEditable,
    DeselectArtOnLayer,
    SetPathSegments,
    SetPathClosed,
    SetPathStyle,
    GetSelectedArt,
    FreeArtArray,
    GetRasterRecord,
    GetGroupClipped,
    GetMeshSize,
    GetMeshVertex,
    InsertMeshU,
    InsertMeshV,
    DeleteMeshGridLines,
    SetMeshVertexPoint,
    GetMeshVertexPoint,
    FindMeshVertexTangent,
    SetMeshVertexTangentEnd,
    GetMeshVertexTangentEnd,
    ReleaseMeshVertex,
    GetActiveArtboardIndex,
    GetArtboardBounds,
    Alert,
    ServiceRepaints,
    Count_
};

constexpr size_t kHostOpCount = static_cast<size_t>(HostOp::Count_);

// The operation's name as in IHost, e.g. "makeEnvelopeFromSelection".
const char* hostOpName(HostOp op);

class FaultInjectingHost : public plugin::host::IHost {
public:
    // `inner` must outlive this host.
    explicit FaultInjectingHost(plugin::host::IHost& inner) : inner_(inner) {}

    // The nth call of op from now on (1 = the next one) fails with code; the calls after it
    // pass again.
    void failCall(HostOp op, int nth, Error code);
    // Every call of op from the nth one on fails with code.
    void failFrom(HostOp op, int nth, Error code);
    void clearFaults();
    // Calls of op since construction, failed ones included.
    int calls(HostOp op) const { return calls_[static_cast<size_t>(op)]; }
    // The operations whose calls failed so far, in order.
    const std::vector<HostOp>& failures() const { return failures_; }

    using ArtHandle = plugin::host::ArtHandle;
    using LayerHandle = plugin::host::LayerHandle;
    using ArtSetHandle = plugin::host::ArtSetHandle;
    using MenuItemHandle = plugin::host::MenuItemHandle;
    using MenuGroupHandle = plugin::host::MenuGroupHandle;
    using MeshVertexHandle = plugin::host::MeshVertexHandle;
    using NativeWindow = plugin::host::NativeWindow;
    using UpdateFlags = plugin::host::UpdateFlags;
    using PaintOrder = plugin::host::PaintOrder;
    using ArtType = plugin::host::ArtType;
    using PathSegment = plugin::host::PathSegment;
    using PathStyle = plugin::host::PathStyle;
    using RasterRecord = plugin::host::RasterRecord;
    using AlertIcon = plugin::host::AlertIcon;
    using Point = plugin::Point;
    using Rect = plugin::Rect;

    Error addMenuItem(const char* group, const char* text, int32_t options,
                      MenuItemHandle* item) override;
    Error addMenuGroupAsSubmenu(const char* group, int32_t options, MenuItemHandle parent,
                                MenuGroupHandle* made) override;
    Error getUpdateFlags(UpdateFlags* flags) override;
    Error enableMenuItem(MenuItemHandle item) override;
    Error disableMenuItem(MenuItemHandle item) override;
    Error getAppMajorVersion(int32_t* major) override;
    Error getMainWindow(NativeWindow* window) override;
    Error getDocumentRulerUnits(int16_t* units) override;
    Error redrawDocument() override;
    Error setUndoSilent(bool silent) override;
    Error undoChanges() override;
    Error makeEnvelopeFromSelection(int32_t options, int32_t fidelity,
                                    ArtHandle* envelope) override;
    Error getEnvelopeObject(ArtHandle envelope, ArtHandle* object) override;
    Error getEnvelopeContents(ArtHandle envelope, ArtHandle* contents) override;
    Error releaseEnvelope(ArtHandle envelope) override;
    Error newPathArt(PaintOrder order, ArtHandle prep, ArtHandle* art) override;
    Error disposeArt(ArtHandle art) override;
    Error getArtType(ArtHandle art, ArtType* type) override;
    Error getArtUserAttr(ArtHandle art, int32_t mask, int32_t* attr) override;
    Error setArtUserAttr(ArtHandle art, int32_t mask, int32_t attr) override;
    Error getArtBounds(ArtHandle art, Rect* bounds) override;
    Error getArtFirstChild(ArtHandle art, ArtHandle* child) override;
    Error getArtSibling(ArtHandle art, ArtHandle* sibling) override;
    Error getFirstArtOfLayer(LayerHandle layer, ArtHandle* group) override;
    Error getArtName(ArtHandle art, std::string* name) override;
    Error setArtName(ArtHandle art, const char* name) override;
    Error getArtNote(ArtHandle art, std::string* note) override;
    Error setArtNote(ArtHandle art, const char* note) override;
    Error isArtClipping(ArtHandle art, bool* clipping) override;
    Error newArtSet(ArtSetHandle* set) override;
    Error selectedArtSet(ArtSetHandle set) override;
    Error countArtSet(ArtSetHandle set, int32_t* count) override;
    Error indexArtSet(ArtSetHandle set, int32_t index, ArtHandle* art) override;
    Error disposeArtSet(ArtSetHandle set) override;
    Error countLayers(int32_t* count) override;
    Error getNthLayer(int32_t n, LayerHandle* layer) override;
    Error getLayerVisible(LayerHandle layer, bool* visible) override;
    Error getLayerEditable(LayerHandle layer, bool* editable) override;
    Error deselectArtOnLayer(LayerHandle layer) override;
    Error setPathSegments(ArtHandle path, int32_t first, int32_t count,
                          const PathSegment* segments) override;
    Error setPathClosed(ArtHandle path, bool closed) override;
    Error setPathStyle(ArtHandle path, const PathStyle& style) override;
    Error getSelectedArt(ArtHandle** arts, int32_t* count) override;
    Error freeArtArray(ArtHandle* arts) override;
    Error getRasterRecord(ArtHandle raster, RasterRecord* record) override;
    Error getGroupClipped(ArtHandle group, bool* clipped) override;
    Error getMeshSize(ArtHandle mesh, int32_t* columns, int32_t* rows) override;
    Error getMeshVertex(ArtHandle mesh, int32_t i, int32_t j, MeshVertexHandle* vertex) override;
    Error insertMeshU(ArtHandle mesh, double u, int32_t* index) override;
    Error insertMeshV(ArtHandle mesh, double v, int32_t* index) override;
    Error deleteMeshGridLines(ArtHandle mesh, double u, double v) override;
    Error setMeshVertexPoint(MeshVertexHandle vertex, const Point& point) override;
    Error getMeshVertexPoint(MeshVertexHandle vertex, Point* point) override;
    Error findMeshVertexTangent(MeshVertexHandle vertex, int32_t axis, int32_t sense,
                                int32_t* index) override;
    Error setMeshVertexTangentEnd(MeshVertexHandle vertex, int32_t index,
                                  const Point& end) override;
    Error getMeshVertexTangentEnd(MeshVertexHandle vertex, int32_t index, Point* end) override;
    Error releaseMeshVertex(MeshVertexHandle vertex) override;
    Error getActiveArtboardIndex(int32_t* index) override;
    Error getArtboardBounds(int32_t index, Rect* bounds) override;
    Error alert(AlertIcon icon, const char* caption, const char* text) override;
    Error serviceRepaints() override;

private:
    struct Fault {
        int from = 0;  // call number (1-based, over all calls) at which failing starts; 0 none
        bool once = true;
        Error code = 0;
    };

    Error fault(HostOp op);

    plugin::host::IHost& inner_;
    std::array<int, kHostOpCount> calls_{};
    std::array<Fault, kHostOpCount> faults_{};
    std::vector<HostOp> failures_;
};

}  // namespace easel
