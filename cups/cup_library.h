#pragma once

// The cup sizes a user can pick by name: the table shipped beside each program (cups.ini,
// typical figures) and the user's own $XDG_CONFIG_HOME/tessaly/cups.ini (~/.config by default),
// which adds sizes and changes shipped ones. Easel's --cup and --list-cups and the label
// window's "Cup" list both read it through here.
//
// A file with any problem adds nothing at all, and its problems name the file and the line; so a
// broken user's file never keeps the shipped sizes from loading, and never half applies.
//
// Any thread; nothing is kept between calls.

#include <QString>
#include <QStringList>
#include <QVector>

#include "cup_file.h"

namespace cups {

// The most either file may hold: a table of cups is a few kilobytes.
constexpr qint64 kMaxFileBytes = 256 * 1024;

struct Cup {
    enum class Origin { Shipped, Added, Changed };  // Added and Changed: by the user's file
    QString name;
    QString description;
    double top = 0;  // diameters, points
    double bottom = 0;
    double height = 0;  // vertical height, points
    Origin origin = Origin::Shipped;

    // What a list shows for it: the description, else the name.
    QString title() const { return description.isEmpty() ? name : description; }
};

struct CupLibrary {
    QVector<Cup> cups;  // the shipped ones in their order, then those the user added
    // One line each, "FILE:LINE: why" (or "FILE: why"), for the user to read.
    QStringList problems;
    // Whether the user's file had problems (and so added nothing).
    bool userFileRefused = false;

    // The cup of that name, compared without regard to case; null when there is none.
    const Cup* find(const QString& name) const;
    // Names that look like `name`, closest first, at most five: for a message when find fails.
    QStringList closeNames(const QString& name) const;
};

// Merges a shipped file's sections with the user's (null: no such file). `shippedName` and
// `userName` name the files in messages. Every shipped cup must give top, bottom and height; a
// user's section of a shipped name changes the figures it gives, and one of a new name must give
// all three.
CupLibrary mergeCupFiles(const QString& shippedName, const CupFile& shipped,
                         const QString& userName, const CupFile* user);

// The shipped table of a program: cups.ini in its own folder.
QString shippedCupFile(const QString& programFolder);

// The user's table: $XDG_CONFIG_HOME/tessaly/cups.ini, or ~/.config/tessaly/cups.ini when the
// variable is unset, empty or not an absolute path.
QString userCupFile();

// Reads both files. A missing shipped file is a problem; a missing user's file is not (most
// users have none). Each is read only when it is a regular file of at most kMaxFileBytes.
CupLibrary loadCupLibrary(const QString& shippedPath, const QString& userPath);

// A figure in millimetres for a person to read: "80", "88.9", "56.35".
QString millimetres(double points);

}  // namespace cups
