#pragma once

// Creating a file-system symbolic link to a file, without Qt. Paths in UTF-8.

#include <string>

// Creates the link `link` pointing at the file `target`. Nothing may exist at `link` yet; an
// existing entry there is left alone and the call fails. `target` need not exist. Returns
// true only when the link is there afterwards.
bool createFileSymbolicLink(const std::string& link, const std::string& target);
