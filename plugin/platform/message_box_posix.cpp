#include <cstdio>

#include "host.h"
#include "message_box.h"

namespace plugin {
namespace {

// Written at start-up and shut-down and read by the boxes, all on the main thread.
host::IHost* alertHost = nullptr;

void show(host::AlertIcon icon, const std::string& heading, const std::string& message) {
    const std::string text = messageBoxText(heading, message);
    if (alertHost == nullptr) {
        std::fprintf(stderr, "%s: %s\n", kMessageBoxCaption, text.c_str());
        return;
    }
    // Nothing more can be told to the user when the alert itself fails.
    (void)alertHost->alert(icon, kMessageBoxCaption, text.c_str());
}

}  // namespace

void setMessageBoxHost(host::IHost* host) {
    alertHost = host;
}

void showErrorMessage(const std::string& heading, const std::string& message, HostWindowHandle) {
    show(host::AlertIcon::Critical, heading, message);
}

void showInfoMessage(const std::string& heading, const std::string& message, HostWindowHandle) {
    show(host::AlertIcon::Information, heading, message);
}

}  // namespace plugin
