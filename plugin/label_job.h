#pragma once

// One label job's envelope: made from the selection, measured, re-laid onto the cone for every
// parameter set, and finally kept or taken back. Everything here runs on the host's main
// thread and talks to the host only through the IHost it is given.

#include <memory>

#include "cone.h"
#include "geometry_types.h"
#include "host.h"

namespace plugin {

// The envelope's mesh as the job lays it out. R is the label (the artwork's visible part), B
// the extent the mesh covers; B contains R.
class EnvelopeMesh {
public:
    EnvelopeMesh(host::IHost& host, host::ArtHandle mesh, const Rect& label, const Rect& frame)
        : meshArt(mesh), R(label), B(frame), host_(host) {}

    // Rebuilds the grid from one patch: 2^nu columns by 2^nv rows. Host errors are ignored.
    void setGrid(int nu, int nv);

    // Places every vertex and its handles on the cone of `params`. Each handle is a third of
    // the way to the neighbouring vertex along the row's arc or down the column, so patches
    // are parametrised evenly whatever the frame's margins. Host errors are ignored; a layout
    // that cannot be finite raises Exception(PARM) before anything is written.
    void layout(const ConeParams& params);

    host::ArtHandle meshArt;
    Rect R;
    Rect B;

private:
    host::IHost& host_;
};

// The state of one label job; owned by the running menu command and finished exactly once.
struct LabelJob {
    std::unique_ptr<EnvelopeMesh> mesh;
    host::ArtHandle envelope;
    host::ArtHandle meshArt;
    double width = 0;   // label width W, points
    double height = 0;  // label height H, points
    bool accepted = false;
};

// The name the envelope carries in the document.
constexpr const char* kEnvelopeName = "Tessaly";

// Turns silent undo on, wraps the selection into an envelope named "Tessaly" and measures the
// label: the visible bounds of the artwork (fromSelection) or the active artboard. Fills every
// member of `job`. On failure reverts the job and raises the Exception.
void createEnvelope(host::IHost& host, LabelJob& job, bool fromSelection);

// The visible extent of an art tree: hidden and locked art count for nothing, and a clipped
// group only as far as its clipping paths show it. The all-zero rectangle when nothing shows.
Rect visibleBounds(host::IHost& host, host::ArtHandle art);

// Keeps the envelope (accepted) or takes back every change of the command.
void finishJob(host::IHost& host, LabelJob& job);
void commitJob(host::IHost& host, LabelJob& job);
// May run twice for one job; the second run only repeats the undo request.
void revertJob(host::IHost& host, LabelJob& job);

}  // namespace plugin
