#pragma once

// Reading what a drawing names (the drawing itself, its linked pictures) without trusting it.
//
// Only a regular file is read: a FIFO, a device or a folder planted under a linked name is
// refused, and opening never waits, so no name can hold Easel waiting or feed it without end.
// The kind is judged on the opened file itself, not on a look at its name before opening, which
// another process could change in between. A file over the caller's limit is refused before
// it is read whole, and compressed data is unpacked only up to a limit, against gzip bombs.
//
// Callable from any thread; nothing is kept between calls.

#include <QByteArray>
#include <QString>

namespace easel {

// The most Easel reads of one file from disk, a drawing or a picture it links to, and the most
// such a file may unpack to (.svgz): a larger one no longer reads within a few seconds.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

enum class ReadStatus {
    Read,
    Missing,     // nothing of that name (or a folder on its way is missing)
    NotRegular,  // a folder, a FIFO, a device or a socket
    TooLarge,    // more than the caller's limit
    Failed,      // anything else (no permission, a read error)
};

// Reads the whole file at `path` into `*data` when it is a regular file of at most `maxBytes`.
// On anything but Read, `*data` is left empty and `*error` (when given) says why in a few words
// ("it is a FIFO, a device or a folder, not a file", "it is larger than 64 MB", the system's
// reason).
ReadStatus readRegularFile(const QString& path, qint64 maxBytes, QByteArray* data,
                           QString* error = nullptr);

// Whether `data` starts as gzip data does.
bool isGzip(const QByteArray& data);

// gzip data unpacked into `*out`; other data is copied as it is. False, with `*error` saying
// why, when the data is damaged or cut short or would unpack to more than `maxBytes`, which is
// found out as it unpacks, without unpacking the rest.
bool unpackGzip(const QByteArray& data, qint64 maxBytes, QByteArray* out, QString* error);

// "64 MB": a limit in words, for messages.
QString byteLimitText(qint64 bytes);

}  // namespace easel
