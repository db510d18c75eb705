#pragma once

// Easel's plug-ins: the modules in its `Plug-ins` folder, loaded at start-up, started with the
// host interface, asked to update their menu items before the menus show, run when one of
// their items is chosen and shut down when Easel ends.
//
// Everything runs on the GUI thread (the thread that delivers every message to a plug-in).
// The loader does not own the host; the host must outlive it.

#include <QString>

#include <functional>
#include <vector>

#include "easel_host.h"
#include "plugin_entry.h"

namespace easel {

// The release Easel plays unless told otherwise: 25, the 2021 release. The environment
// variable EASEL_MAJOR_VERSION, when it holds a number, plays another (tests play 24 and 26).
int32_t majorVersionSetting();

class PluginLoader {
public:
    // One line for every module looked at: loaded, or skipped and why.
    using LogHandler = std::function<void(const QString& line)>;

    // Without a handler the lines go to standard error.
    explicit PluginLoader(EaselHost& host, LogHandler log = {});
    // Shuts every started plug-in down.
    ~PluginLoader();

    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // Loads and starts every "*.aip" in `folder`, in name order, following links. A module
    // that cannot be loaded, has no PluginMain, is already loaded (another link to the same
    // file) or answers its start-up with an error is skipped with a log line; the others go
    // on. Returns how many started.
    int loadFolder(const QString& folder);
    // Loads and starts one module; false (with a log line) when it was skipped.
    bool load(const QString& file);

    // Asks the owner of every item made with kMenuWantsUpdate to bring it up to date.
    void updateMenus();
    // Runs the item's command as one undoable step of the document, after bringing the item up
    // to date as a menu would. False when no plug-in made the item or it is disabled.
    bool runMenuItem(plugin::host::MenuItemHandle item);
    // Runs the first item with this text, as runMenuItem.
    bool runMenuCommand(const QString& text);

    // Sends shut-down to every started plug-in, last started first. The modules stay mapped:
    // a plug-in's threads may still be on their way out.
    void shutDown();

    struct Module {
        QString file;  // as found in the folder
        void* handle = nullptr;
        plugin::host::PluginMainFunction main = nullptr;
        std::vector<plugin::host::MenuItemHandle> items;  // made during its start-up
    };
    const std::vector<Module>& modules() const { return modules_; }

private:
    const Module* ownerOf(plugin::host::MenuItemHandle item) const;
    void log(const QString& line) const;

    EaselHost& host_;
    LogHandler log_;
    std::vector<Module> modules_;
};

}  // namespace easel
