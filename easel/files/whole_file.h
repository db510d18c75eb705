#pragma once

// Saving a file whole or not at all. Every file Easel writes (documents, pictures, PDFs,
// mock-ups) goes through here, so that a full disk, a quota, a failed sync or a kill in the
// middle of a save never leaves a user with a truncated file where a good one was.

#include <QByteArray>
#include <QString>

namespace easel {

// Replaces (or creates) the file `path` with `bytes`, whole or not at all.
//
// The bytes go to a temporary file beside `path`. Every write, the flush and the sync to disk
// are checked, and only a complete file is renamed over the old one, which keeps its
// permissions. On any failure the temporary file is removed, `path` is left exactly as it
// was, and false is returned with `*error` (when given) reading "PATH: cannot write: WHY".
//
// Blocks until the disk has answered. Any thread may call it, but two calls must not write
// the same path at once.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace easel
