/*
 * Passes both Qt paths, as UTF-8, to the Qt-free link creator.
 */
#include "symbolic_link.h"

#include "symbolic_link_native.h"

bool createSymbolicLink(const QString& link, const QString& target) {
    return createFileSymbolicLink(link.toStdString(), target.toStdString());
}
