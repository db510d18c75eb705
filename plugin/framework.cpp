/*
 * Routes the host's entry-point calls to one Plugin object, which exists from a successful
 * start-up until shut-down. startUp gets the object from allocatePlugin and publishes it through
 * setGlobal before its own startupPlugin runs. It keeps the object only when that start-up
 * succeeds. shutDown takes ownership back from gPlugin and deletes the object after
 * shutdownPlugin. Every path that ends the object clears gPlugin and the message-box host
 * together. dispatchPluginMessage turns every escaping exception into an error code.
 */
#include "framework.h"

#include <cstring>
#include <new>

#include "message_box.h"

namespace plugin {
namespace {

// The one plug-in object of this module. Main thread only.
Plugin* gPlugin = nullptr;

// A null caller or selector matches nothing rather than reaching strcmp.
bool same(const char* a, const char* b) {
    return a != nullptr && std::strcmp(a, b) == 0;
}

host::Error startUp(const host::PluginMessage& message) {
    if (gPlugin != nullptr) {
        // Started already: a second object would take the menus twice.
        return host::kStateError;
    }
    if (message.host == nullptr) {
        return host::kBadVersionError;
    }
    std::unique_ptr<Plugin> plugin = allocatePlugin(*message.host);
    // Publishing before start-up means globalPlugin already returns the object inside
    // startupPlugin.
    plugin->setGlobal(plugin.get());
    host::Error error = kInternalError;
    try {
        error = plugin->startupPlugin(message);
    } catch (...) {
        gPlugin = nullptr;
        setMessageBoxHost(nullptr);
        throw;
    }
    // The object is not released here, so returning deletes it.
    if (error != host::kNoError) {
        // The host sends nothing more to a plug-in that did not start.
        gPlugin = nullptr;
        setMessageBoxHost(nullptr);
        return error;
    }
    // Ownership passes to gPlugin; shutDown adopts it back.
    plugin.release();
    return host::kNoError;
}

host::Error shutDown(const host::PluginMessage& message) {
    // Adopting the global deletes the object on every exit from this function, a throw included.
    std::unique_ptr<Plugin> plugin(gPlugin);
    // Shut-down without a started object, or a second one, answers success.
    if (!plugin) {
        return host::kNoError;
    }
    host::Error error = host::kNoError;
    try {
        error = plugin->shutdownPlugin(message);
    } catch (...) {
        gPlugin = nullptr;
        setMessageBoxHost(nullptr);
        throw;
    }
    gPlugin = nullptr;
    setMessageBoxHost(nullptr);
    return error;
}

}  // namespace

Plugin::Plugin(host::IHost& host) : host_(host) {
    // Copying at most size-1 bytes keeps the zero-initialised last byte as the terminator.
    std::strncpy(pluginName, "Tessaly", sizeof pluginName - 1);
}

Plugin::~Plugin() = default;

host::Error Plugin::startupPlugin(const host::PluginMessage& message) {
    // The object only accepts the host it was built for.
    if (message.host != &host_) {
        return host::kBadVersionError;
    }
    setMessageBoxHost(&host_);
    return host::kNoError;
}

void Plugin::setGlobal(Plugin* plugin) {
    gPlugin = plugin;
}

host::Error Plugin::goMenuItem(const host::MenuMessage&) {
    return host::kUnhandledMessageError;
}

host::Error Plugin::updateMenuItem(const host::MenuMessage&) {
    return host::kUnhandledMessageError;
}

host::Error Plugin::shutdownPlugin(const host::PluginMessage&) {
    return host::kNoError;
}

Plugin* globalPlugin() {
    return gPlugin;
}

host::Error dispatchPluginMessage(const char* caller, const char* selector, void* message) {
    if (message == nullptr) {
        return host::kBadArgumentError;
    }
    try {
        if (same(caller, host::kCallerInterface)) {
            const auto& basic = *static_cast<const host::PluginMessage*>(message);
            if (same(selector, host::kSelectorStartUp)) {
                return startUp(basic);
            }
            if (same(selector, host::kSelectorShutDown)) {
                return shutDown(basic);
            }
        } else if (same(caller, host::kCallerMenu) && gPlugin != nullptr) {
            const auto& menu = *static_cast<const host::MenuMessage*>(message);
            if (same(selector, host::kSelectorGo)) {
                return gPlugin->goMenuItem(menu);
            }
            if (same(selector, host::kSelectorUpdate)) {
                return gPlugin->updateMenuItem(menu);
            }
        }
        return host::kUnhandledMessageError;
    } catch (const Exception& e) {
        // An Exception carrying code 0 (a user text) still answers an error, because kNoError
        // would tell the host the call succeeded.
        return e.code != host::kNoError ? e.code : kInternalError;
    } catch (...) {
        // Nothing but an error code may cross into the host.
        return kInternalError;
    }
}

}  // namespace plugin
