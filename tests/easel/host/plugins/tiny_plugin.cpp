// A tiny real plug-in module for Easel's loader tests. It tells what it is sent through the
// host's alert (caption "tiny", the message as text), so a test sees every call in order.
// Built several times with different behaviour:
//   TINY_NAME         the menu item's text
//   TINY_REFUSES      answers its start-up with !VER after adding its item
//   TINY_NO_ENTRY     exports something, but not PluginMain
#include <cstring>
#include <string>

#include "plugin_entry.h"

namespace {

using namespace plugin::host;

IHost* host = nullptr;
MenuItemHandle item;
bool enableNext = true;

void tell(const std::string& text) {
    if (host != nullptr)
        host->alert(AlertIcon::Information, "tiny", text.c_str());
}

bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

int32_t entry(const char* caller, const char* selector, void* message) {
    auto* basic = static_cast<PluginMessage*>(message);
    if (is(caller, kCallerInterface) && is(selector, kSelectorStartUp)) {
        host = basic->host;
        tell(std::string("start ") + TINY_NAME);
        if (Error e = host->addMenuItem("Objects Paths", TINY_NAME, kMenuWantsUpdate, &item))
            return e;
#ifdef TINY_REFUSES
        return kBadVersionError;
#else
        return kNoError;
#endif
    }
    if (is(caller, kCallerInterface) && is(selector, kSelectorShutDown)) {
        tell(std::string("shut down ") + TINY_NAME);
        host = nullptr;
        return kNoError;
    }
    if (is(caller, kCallerMenu)) {
        auto* menu = static_cast<MenuMessage*>(message);
        if (menu->item != item)
            return kUnhandledMessageError;
        if (is(selector, kSelectorUpdate)) {
            tell(std::string("update ") + TINY_NAME);
            // Alternates, so that a test sees the answer take effect.
            enableNext ? host->enableMenuItem(item) : host->disableMenuItem(item);
            enableNext = !enableNext;
            return kNoError;
        }
        if (is(selector, kSelectorGo)) {
            // Silent undo exists only inside a command: tells whether the host made one.
            const bool inCommand = host->setUndoSilent(false) == kNoError;
            tell(std::string("go ") + TINY_NAME + (inCommand ? " in a command" : " outside"));
            return kNoError;
        }
    }
    return kUnhandledMessageError;
}

}  // namespace

#ifdef TINY_NO_ENTRY
extern "C" __attribute__((visibility("default"))) int32_t SomethingElse(const char* caller,
                                                                        const char* selector,
                                                                        void* message) {
    return entry(caller, selector, message);
}
#else
extern "C" __attribute__((visibility("default"))) int32_t PluginMain(const char* caller,
                                                                     const char* selector,
                                                                     void* message) {
    return entry(caller, selector, message);
}
#endif
