#pragma once

// Pictures an <image> links to by file name, read the bounded way (bounded_read.h): a regular
// file of at most kMaxFileBytes, never a FIFO or a device.
//
// A linked drawing (SVG or SVGZ) is never handed to Qt's SVG image plug-in, which loads the
// drawing's own linked pictures by itself, without end when one links back to it. librsvg
// draws it from its bytes alone, with no file name to resolve links against, so it loads
// nothing more. Raster pictures go to Qt's image readers.
//
// Callable from any thread; each call reads the file again.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "bounded_read.h"

namespace easel {

struct LinkedPicture {
    ReadStatus status = ReadStatus::Failed;
    QString error;  // why it could not be read (with any status but Read, or no size)
    bool svg = false;
    QByteArray data;  // the file's bytes, unpacked for SVGZ
    QSize size;       // pixels; a drawing's own size; invalid when unreadable
};

// Reads the picture at `path` and finds its size, without decoding its pixels.
LinkedPicture readLinkedPicture(const QString& path);

// The picture's pixels at its own size: a raster decoded, a drawing drawn by librsvg. A null
// image when it cannot be.
QImage drawLinkedPicture(const LinkedPicture& picture);

}  // namespace easel
