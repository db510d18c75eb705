#pragma once

// A security descriptor that lets the current user, and nobody else, at an object: for the
// pipe and the log folder, so that another account on the machine can neither open them nor
// plant its own in their place.

#include <windows.h>

#include <memory>
#include <string>

namespace native {

struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};
using SecurityDescriptor = std::unique_ptr<void, LocalFreeDeleter>;

// The current user's SID as text ("S-1-5-21-..."), empty when the process token cannot be read.
std::wstring currentUserSid();

// A descriptor whose protected DACL grants full access to the current user only and whose
// owner is that user; null when it cannot be built (GetLastError tells why).
SecurityDescriptor currentUserOnlyDescriptor();

// True when `owner` is the current user's SID.
bool isCurrentUser(PSID owner);

}  // namespace native
