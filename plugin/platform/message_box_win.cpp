#include <windows.h>

#include "message_box.h"
#include "native_text.h"

namespace plugin {
namespace {

void show(UINT icon, const std::string& heading, const std::string& message,
          HostWindowHandle owner) {
    const std::wstring text = native::widen(messageBoxText(heading, message));
    const std::wstring caption = native::widen(kMessageBoxCaption);
    MessageBoxW(static_cast<HWND>(owner), text.c_str(), caption.c_str(), MB_OK | icon);
}

}  // namespace

// The system shows its own boxes; there is no host alert to route them to.
void setMessageBoxHost(host::IHost*) {}

void showErrorMessage(const std::string& heading, const std::string& message,
                      HostWindowHandle owner) {
    show(MB_ICONERROR, heading, message, owner);
}

void showInfoMessage(const std::string& heading, const std::string& message,
                     HostWindowHandle owner) {
    show(MB_ICONINFORMATION, heading, message, owner);
}

}  // namespace plugin
