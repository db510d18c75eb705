#pragma once

// Creating a file-system symbolic link (not a shortcut file).

#include <QString>

// Creates the link `link` pointing at the file `target`. Nothing may exist at `link` yet; an
// existing entry there is left alone and the call fails. `target` need not exist. Returns
// false on failure.
bool createSymbolicLink(const QString& link, const QString& target);
