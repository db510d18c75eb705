#pragma once

// One installation's Plug-ins folder as the installer child changes it.
//
// The folder is opened once and every look and change goes through that opened folder, so a
// folder swapped or replaced by a link after the checks is never the one changed. Running as
// the system's administrator, the child refuses a folder that is a link, that the
// administrator does not own, or that others may write: such a folder is in the hands of a
// user, who could otherwise steer the child into removing or planting files where the user
// may not. And it only ever removes a link that leads to one of our plug-in modules, never a
// file or a folder, nor a link of someone else's.
//
// Used by one thread; the object owns the opened folder and closes it when destroyed.

#include <cstdint>

#include <QString>

class PluginFolder {
public:
    // Opens the folder that holds `linkPath` (<installation>/Plug-ins/tessaly.aip). A folder
    // that is not there is no refusal: it holds nothing, and no link can be created in it.
    explicit PluginFolder(const QString& linkPath);
    ~PluginFolder();
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;

    // Empty when this process may change the folder, otherwise why it may not. Every other
    // operation fails while there is a refusal.
    QString refusal() const { return refusal_; }

    // Something is at the link's name: a file, a folder, or a link (leading anywhere or
    // nowhere).
    bool hasEntry() const;

    // The entry is a symbolic link to a plug-in module of ours: a file named
    // tessaly-<release>.aip of a supported release, wherever it is (so a link left by a moved
    // installation of Tessaly still counts).
    bool holdsOurLink() const;

    // Removes the entry when it is one of our links; anything else is left alone and fails.
    bool removeOurLink();

    // Creates the link pointing at `target`. Nothing may be at the link's name.
    bool createLink(const QString& target);

private:
    using NativeFolder = std::intptr_t;
    static constexpr NativeFolder kNoFolder = -1;

    NativeFolder folder_ = kNoFolder;
    QString name_;
    QString refusal_;
};
