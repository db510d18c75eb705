/*
 * Reports the Windows release and the machine's word size. release_name tries the known releases
 * newest first through VerifyVersionInfoW and returns the first one the system reaches. The word
 * size comes from GetNativeSystemInfo, so a 32-bit program on a 64-bit system still reports 64.
 */
#include <windows.h>

#include "system_info.h"

namespace toolbox {

namespace {

// Whether the system is at least `major`.`minor` with service pack `servicePack`. The
// program's manifest declares the releases it knows, so the test sees the true release.
bool atLeast(DWORD major, DWORD minor, WORD servicePack) {
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = major;
    wanted.dwMinorVersion = minor;
    wanted.wServicePackMajor = servicePack;
    // Each field is required to be greater than or equal to the wanted value; the mask is built
    // field by field and passed together with the matching type bits.
    DWORDLONG condition = 0;
    condition = VerSetConditionMask(condition, VER_MAJORVERSION, VER_GREATER_EQUAL);
    condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
    condition = VerSetConditionMask(condition, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                              condition) != FALSE;
}

std::string release_name() {
    const struct {
        DWORD major;
        DWORD minor;
        const char* name;
    } releases[] = {{10, 0, "10"}, {6, 3, "8.1"},   {6, 2, "8"},
                    {6, 1, "7"},   {6, 0, "Vista"}, {5, 1, "XP"}};
    for (const auto& release : releases) {
        if (atLeast(release.major, release.minor, 0)) {
            return release.name;
        }
    }
    return "???";
}

}  // namespace

SystemRelease system_release() {
    SYSTEM_INFO machine{};
    GetNativeSystemInfo(&machine);
    // Only 32-bit x86 counts as 32; any other native architecture is reported as 64.
    const int word_size = machine.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL ? 32 : 64;
    return {"Windows", release_name(), word_size};
}

}  // namespace toolbox
