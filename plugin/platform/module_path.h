#pragma once

#include <string>

namespace plugin {

// Full path, in UTF-8, of the companion program that belongs to this plug-in module: the
// modules live in the `Extensions` folder inside the program's folder, so the program is
// <folder above the module's real folder>/Tessaly. The host may load the module through a
// link; the link is resolved first. Empty when the path cannot be derived.
std::string findCompanionExecutable();

// The platform-neutral half: cuts `moduleFile` at its last separator ('/' or '\\') twice and
// appends `separator` + `programName`. Empty when either cut finds no separator.
std::string companionBesideModule(const std::string& moduleFile, char separator,
                                  const std::string& programName);

// A Windows final path without its "\\?\" prefix: "\\?\C:\x" is "C:\x" and
// "\\?\UNC\server\share\x" is "\\server\share\x". Other paths stay as they are.
std::string modulePathWithoutPrefix(const std::string& path);

}  // namespace plugin
