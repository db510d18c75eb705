#include "symbolic_link.h"

#include <unistd.h>

#include <QFile>

bool createSymbolicLink(const QString& link, const QString& target) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) ==
           0;
}
