#pragma once

// The system registry, read only, without Qt: what the Windows unit provides with the
// registry calls and the POSIX unit with the registry stand-in (registry_stand_in.h).
//
// Keys are named by their whole path from the hive on, joined by backslashes
// ("HKEY_LOCAL_MACHINE\Software\..."); the hives HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER (or
// HKLM and HKCU) are known. Texts are UTF-8. Any thread; each call opens and closes the key.

#include <string>
#include <vector>

namespace registry {

// Empty when the registry can be read; otherwise why not, in words for the log. The system's
// registry always can be; the stand-in's file is refused when something other than a regular
// file (a pipe, a folder, a link) stands in its place, and then reads as empty.
std::string refusal();

// The names of the subkeys of the key at `keyPath`, in the order the system lists them;
// empty when the key does not exist or cannot be opened.
std::vector<std::string> subkeyNames(const std::string& keyPath);

// The text value `name` of the key at `keyPath` into `value`. False, leaving `value` alone,
// when the key or the value does not exist or the value is not text.
bool readText(const std::string& keyPath, const std::string& name, std::string& value);

}  // namespace registry
