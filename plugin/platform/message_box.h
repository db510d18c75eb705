#pragma once

// The plug-in's two message boxes, for errors and for notices. Main thread only: a job thread
// shows one by queueing the call onto the main thread.

#include <string>

#include "thread_queue.h"

namespace plugin {

namespace host {
class IHost;
}  // namespace host

// The title bar of every box the plug-in shows.
inline constexpr char kMessageBoxCaption[] = "Tessaly Plugin";

// Where the boxes go on a platform whose boxes are the host's alerts (POSIX). Set by the
// plug-in framework at start-up and cleared at shut-down; the host must outlive the setting.
// Without a host a box is written to standard error. Windows shows its own boxes and ignores
// this.
void setMessageBoxHost(host::IHost* host);

// `message` alone when `heading` is empty, `heading` alone when `message` is empty, otherwise
// heading, an empty line and message. Both UTF-8.
std::string messageBoxText(const std::string& heading, const std::string& message);

// Shows the box and returns when the user has closed it. `owner` may be null (every caller
// passes null).
void showErrorMessage(const std::string& heading, const std::string& message,
                      HostWindowHandle owner = nullptr);
void showInfoMessage(const std::string& heading, const std::string& message,
                     HostWindowHandle owner = nullptr);

}  // namespace plugin
