#pragma once

// Finding a linked drawing that links back to the drawing being read, directly or through
// other drawings. Easel itself never follows a linked drawing's own links (librsvg draws it
// without them, linked_picture.h), but another program opening the same files would go round
// without end, so such an <image> is refused.
//
// One finder serves one reading, on its thread.

#include <QHash>
#include <QString>
#include <QStringList>

namespace easel::svg {

class LinkLoopFinder {
public:
    // `document` is the drawing being read; empty or missing when it is not a file.
    explicit LinkLoopFinder(const QString& document);

    // The drawings by which `linked`, a drawing an <image> of the document links to, leads
    // back to one already on the way (the document first, then `linked`, ...), ending with the
    // one it comes back to; empty when it does not. Follows at most kMaxLinkDepth links deep
    // and kMaxLinkedFiles files over the whole reading; what lies beyond is taken as leading
    // nowhere, since Easel does not draw it anyway.
    QStringList loopThrough(const QString& linked);

private:
    QStringList search(const QString& file, QStringList& way);

    QString document_;
    QHash<QString, QStringList> known_;
    int read_ = 0;
};

}  // namespace easel::svg
