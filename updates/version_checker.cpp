/*
 * Parses version texts into three integers and compares them through std::array's lexicographic
 * ordering.
 */
#include "version_checker.h"

#include <stdexcept>

#include <QStringList>

VersionChecker::Version VersionChecker::parse_version(const QString& text) {
    Version version{0, 0, 0};
    const QStringList parts = text.trimmed().split('.', Qt::KeepEmptyParts);
    // For example, "1.5" gives {1,5,0}, and "3.2.1.x" stops after three parts, so the "x" is never
    // read.
    for (int i = 0; i < parts.size() && i < 3; ++i) {
        bool ok = false;
        version[static_cast<std::size_t>(i)] = parts[i].toInt(&ok, 10);
        if (!ok) {
            throw std::runtime_error(
                "VersionChecker::parse_version(): can't parse version into number");
        }
    }
    return version;
}

bool VersionChecker::is_newer(const QString& offered, const QString& current) {
    // Compares major, then minor, then patch: {2,0,0} is greater than {1,99,99}.
    return parse_version(offered) > parse_version(current);
}
