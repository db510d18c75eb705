#pragma once

// How a host talks to a plug-in module: the module's one export, the messages the host sends
// through it, and what each message carries. Shared by the host (Easel) and the plug-in's
// framework; both sides are built from this header, so the message layouts agree.
//
// The host calls the entry point on its main thread only, one message at a time:
//   1. kCallerInterface / kSelectorStartUp, once after loading. A non-zero answer means the
//      plug-in did not start: the host sends nothing more and may unload the module.
//   2. kCallerMenu / kSelectorUpdate before it shows an item made with kMenuWantsUpdate, and
//      kCallerMenu / kSelectorGo when the user chose an item. Only items the plug-in made.
//   3. kCallerInterface / kSelectorShutDown, once before the host ends (or unloads the module).
// Every message is a PluginMessage (or a struct beginning with one), valid for the call only.

#include <cstdint>

#include "host.h"

namespace plugin::host {

inline constexpr char kCallerInterface[] = "Host Interface";
inline constexpr char kSelectorStartUp[] = "Start Up";
inline constexpr char kSelectorShutDown[] = "Shut Down";

inline constexpr char kCallerMenu[] = "AI Menu";
inline constexpr char kSelectorGo[] = "AI Go";
inline constexpr char kSelectorUpdate[] = "AI Update";

// The name of the module's export.
inline constexpr char kPluginMainName[] = "PluginMain";

// Answered by a plug-in that does not run in this host ("!VER").
inline constexpr Error kBadVersionError = fourCharCode('!', 'V', 'E', 'R');
// Answered for a message the plug-in does not know.
inline constexpr Error kUnhandledMessageError = fourCharCode('!', 'S', 'E', 'L');

struct PluginMessage {
    // The host's services; lives at least until the shut-down message has been answered.
    IHost* host = nullptr;
};

struct MenuMessage {
    PluginMessage base;
    MenuItemHandle item;  // the item chosen or to update
};

// The export's type. `caller` and `selector` are the strings above (compared by content),
// `message` points at the PluginMessage or MenuMessage that goes with them.
extern "C" {
typedef int32_t (*PluginMainFunction)(const char* caller, const char* selector, void* message);
}

}  // namespace plugin::host
