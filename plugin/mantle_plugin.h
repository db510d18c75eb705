#pragma once

// The Tessaly plug-in: starts only in the 2021 release of its host, adds the submenu
// "Tessaly" with its two commands, keeps their enabled state current and runs a label job when
// one of them is chosen. Main thread only.

#include "framework.h"

namespace plugin {

// The one release the plug-in runs in.
inline constexpr int32_t kSupportedMajorVersion = 25;

inline constexpr char kHostMenuGroup[] = "Objects Paths";
inline constexpr char kMenuItemText[] = "Tessaly";
inline constexpr char kMenuGroup[] = "com.plinth.Tessaly";
inline constexpr char kSelectionItemText[] = "Make From Selection...";
inline constexpr char kArtboardItemText[] = "Make From Selected Artboard...";

// The update conditions that make "Make From Selection..." possible: editable selection or an
// open document.
inline constexpr int32_t kSelectionConditions = 0x41;

class MantlePlugin : public Plugin {
public:
    explicit MantlePlugin(host::IHost& host);
    ~MantlePlugin() override;

    // Answers host::kBadVersionError in any release but kSupportedMajorVersion; otherwise adds
    // the menus, answering the first failing host call's code.
    host::Error startupPlugin(const host::PluginMessage& message) override;
    void setGlobal(Plugin* plugin) override;
    // Runs the job of the item chosen; always 0, the job reports its own errors.
    host::Error goMenuItem(const host::MenuMessage& message) override;
    host::Error updateMenuItem(const host::MenuMessage& message) override;

    // Runs one label job to its end: gathering, warnings, envelope, the conversation with the
    // companion, then commit or revert. Never throws; errors reach the user as message boxes.
    // Returns when the job is finished and the host usable again.
    void runLabelJob(bool fromSelection);

    host::MenuItemHandle selectionItem;
    host::MenuItemHandle artboardItem;
};

}  // namespace plugin
