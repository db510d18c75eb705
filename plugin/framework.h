#pragma once

// The plug-in framework: turns the host's calls of the module's entry point into virtual
// handlers of one plug-in object. The module's PluginMain forwards to dispatchPluginMessage;
// the plug-in supplies its class (derived from Plugin) through allocatePlugin.
//
// Everything here runs on the host's main thread, one message at a time.

#include <memory>

#include "host.h"
#include "plugin_entry.h"

namespace plugin {

// Answered when a handler let something other than the plug-in's Exception escape.
inline constexpr host::Error kInternalError = fourCharCode('!', 'I', 'N', 'T');

class Plugin {
public:
    // `host` comes with the start-up message and outlives the object.
    explicit Plugin(host::IHost& host);
    virtual ~Plugin();

    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // The framework's own start-up: checks what the host handed over and routes the plug-in's
    // message boxes to the host. A derived class calls it first and answers
    // host::kBadVersionError when it fails.
    virtual host::Error startupPlugin(const host::PluginMessage& message);
    // Stores `plugin` as the module's one plug-in object (see globalPlugin).
    virtual void setGlobal(Plugin* plugin);
    // The item chosen. The framework's own answer: not handled.
    virtual host::Error goMenuItem(const host::MenuMessage& message);
    // The item to update. The framework's own answer: not handled.
    virtual host::Error updateMenuItem(const host::MenuMessage& message);
    // The host is about to end; the object is deleted right after.
    virtual host::Error shutdownPlugin(const host::PluginMessage& message);

    host::IHost& host() const { return host_; }
    // "Tessaly" unless a derived class names itself otherwise.
    const char* name() const { return pluginName; }

protected:
    // The name the host knows the plug-in by, null-terminated.
    char pluginName[256] = {};

private:
    host::IHost& host_;
};

// Supplied by the plug-in: its object for the host of a start-up message.
std::unique_ptr<Plugin> allocatePlugin(host::IHost& host);

// The module's plug-in object between a successful start-up and shut-down; null otherwise.
Plugin* globalPlugin();

// Serves one call of the entry point; see plugin_entry.h. Never throws: an Exception escaping
// a handler answers its code, anything else kInternalError.
host::Error dispatchPluginMessage(const char* caller, const char* selector, void* message);

}  // namespace plugin
