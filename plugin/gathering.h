#pragma once

// What goes into the label: the selection as the user made it, or everything visible and
// editable on the active artboard plus an invisible rectangle that makes the envelope span the
// whole artboard. And the images the envelope leaves flat. Main thread only.

#include "geometry_types.h"
#include "host.h"

namespace plugin {

// The name of the invisible rectangle that covers the artboard in artboard mode.
constexpr const char* kBoundariesHelperName = "Artboard Boundaries Helper";

// Replaces the selection by the visible, editable art overlapping the active artboard and adds
// the boundaries helper above the first of it. Raises Exception; its changes are taken back by
// the job's revert.
void prepareArtboardSelection(host::IHost& host);

// Selects `art` (a group whole) when it overlaps `area`, touching edges included, and clears
// its selection otherwise. True when anything in it overlaps. Locked or hidden art is left
// alone and gives false.
bool selectInRect(host::IHost& host, host::ArtHandle art, const Rect& area);

enum class ImageWarning { None = 0, Monochrome = 1, Linked = 2 };

struct SelectionScan {
    bool proceed = true;  // there is artwork the envelope can bend
    ImageWarning warning = ImageWarning::None;
};

// Looks for linked and one-bit images in the selection. Never raises: a failed query means no
// warning and going on.
SelectionScan scanSelection(host::IHost& host);

struct WarningText {
    const char* title;
    const char* message;
};
// The title and message shown for a warning; both empty for None.
WarningText warningText(ImageWarning warning);

}  // namespace plugin
