#pragma once

// Version texts as the update service and the application write them: up to three
// dot-separated decimal numbers (major, minor, patch), missing ones 0, further ones ignored.

#include <array>

#include <QString>

class VersionChecker {
public:
    using Version = std::array<int, 3>;  // major, minor, patch

    // Throws std::runtime_error "VersionChecker::parse_version(): can't parse version into
    // number" when one of the first three parts is not a number (an empty part included).
    static Version parse_version(const QString& text);

    // Whether `offered` is a later version than `current`; equal versions are not. Throws as
    // parse_version does.
    static bool is_newer(const QString& offered, const QString& current);
};
