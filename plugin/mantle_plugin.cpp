/*
 * Creates the plug-in object and answers the host's messages. Start-up checks the host's release
 * and then adds a submenu with two items that ask for updates. The update message enables or
 * disables an item, and choosing an item runs a label job. The two item handles are set at
 * start-up and compared in both menu handlers, so start-up must come first. A job gathers the
 * selection, shows any warning, builds the envelope, runs a modal window while the companion talks
 * through the Communicator, and then finishes the job exactly once.
 */
#include "mantle_plugin.h"

#include <memory>
#include <string>

#include "communicator.h"
#include "companion_job.h"
#include "gathering.h"
#include "label_job.h"
#include "message_box.h"
#include "thread_queue.h"

namespace plugin {

std::unique_ptr<Plugin> allocatePlugin(host::IHost& host) {
    return std::make_unique<MantlePlugin>(host);
}

MantlePlugin::MantlePlugin(host::IHost& host) : Plugin(host) {}

MantlePlugin::~MantlePlugin() = default;

host::Error MantlePlugin::startupPlugin(const host::PluginMessage& message) {
    if (Plugin::startupPlugin(message) != host::kNoError) {
        return host::kBadVersionError;
    }
    int32_t major = 0;
    // A version that cannot be read counts the same as a wrong one.
    if (host().getAppMajorVersion(&major) != host::kNoError || major != kSupportedMajorVersion) {
        return host::kBadVersionError;
    }

    host::MenuItemHandle parent;
    // A non-zero host::Error tests true, so the first failing call's code is the answer.
    if (host::Error e = host().addMenuItem(kHostMenuGroup, kMenuItemText, 0, &parent)) {
        return e;
    }
    host::MenuGroupHandle group;
    if (host::Error e = host().addMenuGroupAsSubmenu(kMenuGroup, 0, parent, &group)) {
        return e;
    }
    if (host::Error e = host().addMenuItem(kMenuGroup, kSelectionItemText, host::kMenuWantsUpdate,
                                           &selectionItem)) {
        return e;
    }
    return host().addMenuItem(kMenuGroup, kArtboardItemText, host::kMenuWantsUpdate, &artboardItem);
}

void MantlePlugin::setGlobal(Plugin* plugin) {
    Plugin::setGlobal(plugin);
}

host::Error MantlePlugin::goMenuItem(const host::MenuMessage& message) {
    // Any other item is ignored and still answered with 0.
    if (message.item == selectionItem) {
        runLabelJob(true);
    } else if (message.item == artboardItem) {
        runLabelJob(false);
    }
    return host::kNoError;
}

host::Error MantlePlugin::updateMenuItem(const host::MenuMessage& message) {
    if (message.item == selectionItem) {
        host::UpdateFlags flags;
        if (host::Error e = host().getUpdateFlags(&flags)) {
            return e;
        }
        // Needs some selected art and at least one of the two condition bits, for example
        // conditions 0x40 gives 0x40 & 0x41, which is non-zero.
        const bool possible = flags.selectedArt != 0 && (flags.conditions & kSelectionConditions);
        return possible ? host().enableMenuItem(selectionItem)
                        : host().disableMenuItem(selectionItem);
    }
    if (message.item == artboardItem) {
        int32_t index = -1;
        // If the index can't be read it stays -1, so the item is disabled.
        const bool possible = host().getActiveArtboardIndex(&index) == host::kNoError && index >= 0;
        return possible ? host().enableMenuItem(artboardItem)
                        : host().disableMenuItem(artboardItem);
    }
    return host::kNoError;
}

void MantlePlugin::runLabelJob(bool fromSelection) {
    host::IHost& h = host();
    LabelJob job;
    // Guards every finish() below, so a finishJob that throws on the normal path is not run again
    // from a catch.
    bool finished = false;
    // Exactly once, whichever way the job ends; an unaccepted job is taken back.
    auto finish = [&] {
        if (!finished) {
            finished = true;
            finishJob(h, job);
        }
    };

    try {
        if (!fromSelection) {
            // The selection changes made here are taken back by revertJob's undo when the job is
            // not accepted.
            prepareArtboardSelection(h);
        }
        const SelectionScan scan = scanSelection(h);
        if (scan.warning != ImageWarning::None) {
            const WarningText text = warningText(scan.warning);
            showInfoMessage(text.title, text.message, nullptr);
        }
        if (!scan.proceed) {
            // job.accepted is still false, so finishing reverts.
            finish();
            return;
        }

        // On an Exception this has already reverted the job; the second revert from the catch is
        // allowed.
        createEnvelope(h, job, fromSelection);

        host::NativeWindow mainWindow = host::kNoWindow;
        // Without the host's window the progress window simply has no owner.
        (void)h.getMainWindow(&mainWindow);
        std::shared_ptr<ModalWindow> window = createModalWindow(
            reinterpret_cast<HostWindowHandle>(mainWindow), [&h] { (void)h.serviceRepaints(); });
        {
            Communicator communicator(h, job);
            // The callback captures the window by value, so it shares ownership and endLoop
            // reaches a live window.
            communicator.setFinishedCallback([window] { window->endLoop(); });
            startCompanionJob(&communicator);
            // Returns once the job thread's last call has ended it; the job thread touches
            // the communicator no more after that.
            window->runLoop();
        }
        window.reset();
        finish();
    } catch (const Exception& e) {
        finish();
        // Code 0 marks a plain message, such as "Envelope mesh is not a mesh"; any other code is
        // shown after the text.
        if (e.code == 0) {
            showErrorMessage("Error", e.message, nullptr);
        } else {
            showErrorMessage("Fatal Error", e.message + "\n\nError: " + std::to_string(e.code),
                             nullptr);
        }
    } catch (const std::exception& e) {
        finish();
        showErrorMessage("Error", e.what(), nullptr);
    } catch (...) {
        finish();
        showErrorMessage("Error", "Unknown error", nullptr);
    }
}

}  // namespace plugin
