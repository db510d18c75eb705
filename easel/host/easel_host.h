#pragma once

// Easel's side of the host interface: serves the plug-in's calls from the open Document and
// from Easel's own state (menus, version, window, alerts, repaints).
//
// Everything runs on the GUI thread. The host does not own the document; Easel switches it
// with setDocument (null: every document operation fails with kNoDocumentError).
//
// Host-side objects (art sets, selected-art arrays, mesh-vertex handles) are counted, so that
// tests can check that the plug-in gives back everything it takes.

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "document.h"
#include "host.h"

namespace easel {

class EaselHost : public QObject, public plugin::host::IHost {
    Q_OBJECT
public:
    struct MenuGroup {
        QString name;
        plugin::host::MenuItemHandle parent;  // invalid for the host's own groups
        int32_t options = 0;
    };
    struct MenuItem {
        plugin::host::MenuItemHandle handle;
        QString group;
        QString text;
        int32_t options = 0;
        bool enabled = true;
    };

    using AlertHandler =
        std::function<void(plugin::host::AlertIcon, const QString& caption, const QString& text)>;

    explicit EaselHost(QObject* parent = nullptr);
    ~EaselHost() override;

    void setDocument(Document* document);
    Document* document() const { return document_; }

    // What Easel plays: the 2021 release (25) unless told otherwise.
    void setMajorVersion(int32_t major) { major_ = major; }
    void setMainWindow(plugin::host::NativeWindow window) { window_ = window; }
    // Without a handler alerts go to standard error.
    void setAlertHandler(AlertHandler handler) { alert_ = std::move(handler); }
    void setRepaintHandler(std::function<void()> handler) { repaint_ = std::move(handler); }
    // Host menu groups the plug-in may add to; "Objects Paths" exists from the start.
    void addHostMenuGroup(const QString& name);

    const std::vector<MenuGroup>& menuGroups() const { return groups_; }
    const std::vector<MenuItem>& menuItems() const { return items_; }
    const MenuItem* menuItem(plugin::host::MenuItemHandle handle) const;

    int redrawCount() const { return redraws_; }
    int openArtSets() const { return static_cast<int>(sets_.size()); }
    int openArtArrays() const { return static_cast<int>(arrays_.size()); }
    int openMeshVertices() const { return static_cast<int>(vertices_.size()); }

    static plugin::host::ArtHandle handleOf(ArtId id) { return plugin::host::ArtHandle(id); }
    static ArtId idOf(plugin::host::ArtHandle art) { return art.value(); }

signals:
    // redrawDocument was called: the window repaints the document.
    void redrawRequested();
    void menusChanged();

public:
    using Error = plugin::host::Error;
    using ArtHandle = plugin::host::ArtHandle;
    using LayerHandle = plugin::host::LayerHandle;
    using ArtSetHandle = plugin::host::ArtSetHandle;
    using MenuItemHandle = plugin::host::MenuItemHandle;
    using MenuGroupHandle = plugin::host::MenuGroupHandle;
    using MeshVertexHandle = plugin::host::MeshVertexHandle;
    using Point = plugin::Point;

    Error addMenuItem(const char* group, const char* text, int32_t options,
                      MenuItemHandle* item) override;
    Error addMenuGroupAsSubmenu(const char* group, int32_t options, MenuItemHandle parent,
                                MenuGroupHandle* made) override;
    Error getUpdateFlags(plugin::host::UpdateFlags* flags) override;
    Error enableMenuItem(MenuItemHandle item) override;
    Error disableMenuItem(MenuItemHandle item) override;
    Error getAppMajorVersion(int32_t* major) override;
    Error getMainWindow(plugin::host::NativeWindow* window) override;
    Error getDocumentRulerUnits(int16_t* units) override;
    Error redrawDocument() override;
    Error setUndoSilent(bool silent) override;
    Error undoChanges() override;
    Error makeEnvelopeFromSelection(int32_t options, int32_t fidelity,
                                    ArtHandle* envelope) override;
    Error getEnvelopeObject(ArtHandle envelope, ArtHandle* object) override;
    Error getEnvelopeContents(ArtHandle envelope, ArtHandle* contents) override;
    Error releaseEnvelope(ArtHandle envelope) override;
    Error newPathArt(plugin::host::PaintOrder order, ArtHandle prep, ArtHandle* art) override;
    Error disposeArt(ArtHandle art) override;
    Error getArtType(ArtHandle art, plugin::host::ArtType* type) override;
    Error getArtUserAttr(ArtHandle art, int32_t mask, int32_t* attr) override;
    Error setArtUserAttr(ArtHandle art, int32_t mask, int32_t attr) override;
    Error getArtBounds(ArtHandle art, plugin::Rect* bounds) override;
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
                          const plugin::host::PathSegment* segments) override;
    Error setPathClosed(ArtHandle path, bool closed) override;
    Error setPathStyle(ArtHandle path, const plugin::host::PathStyle& style) override;
    Error getSelectedArt(ArtHandle** arts, int32_t* count) override;
    Error freeArtArray(ArtHandle* arts) override;
    Error getRasterRecord(ArtHandle raster, plugin::host::RasterRecord* record) override;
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
    Error getArtboardBounds(int32_t index, plugin::Rect* bounds) override;
    Error alert(plugin::host::AlertIcon icon, const char* caption, const char* text) override;
    Error serviceRepaints() override;

private:
    struct VertexRef {
        ArtId mesh = kNoArt;
        int i = 0;
        int j = 0;
        uint64_t epoch = 0;
    };

    // Looks art up; *error says why not when it returns null.
    Art* findArt(ArtHandle handle, Error* error);
    Art* findArt(ArtHandle handle, plugin::host::ArtType type, Error* error);
    const Layer* findLayer(LayerHandle handle, Error* error);
    // An art object's name or note, read into or set from UTF-8 text.
    Error getArtText(ArtHandle art, QString Art::*field, std::string* text);
    Error setArtText(ArtHandle art, QString Art::*field, const char* text);
    // The mesh a vertex handle's vertex is in, with *ref saying which vertex.
    Mesh* findVertex(MeshVertexHandle handle, VertexRef* ref, Error* error);
    Error changeGrid(ArtHandle mesh, const std::function<Error(Mesh&)>& change);
    Error insertMeshLine(ArtHandle mesh, int (Mesh::*insert)(double), double at, int32_t* index);
    Error setMenuItemEnabled(MenuItemHandle item, bool enabled);

    Document* document_ = nullptr;
    int32_t major_ = 25;
    plugin::host::NativeWindow window_ = plugin::host::kNoWindow;
    AlertHandler alert_;
    std::function<void()> repaint_;
    std::vector<MenuGroup> groups_;
    std::vector<MenuItem> items_;
    int redraws_ = 0;

    uint64_t nextHandle_ = 1;
    std::map<uint64_t, std::vector<ArtId>> sets_;
    std::set<ArtHandle*> arrays_;
    std::map<uint64_t, VertexRef> vertices_;
    // Where the last sibling answered sits in its container; checked before it is trusted.
    struct SiblingHint {
        ArtId parent = kNoArt;
        size_t index = 0;
    } siblingHint_;
    // Bumped whenever a mesh's grid may have changed; vertex handles from before go stale.
    uint64_t gridEpoch_ = 0;
};

}  // namespace easel
