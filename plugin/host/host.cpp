#include "host.h"

namespace plugin::host {

// Out of line so that the interface's vtable has one home.
IHost::~IHost() = default;

}  // namespace plugin::host
