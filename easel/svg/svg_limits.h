#pragma once

// How much of anything one SVG file may make Easel take in: files opened anywhere may be
// hostile, and none may crash Easel, hold it for more than a few seconds or take more than a
// few gigabytes. Past a limit the file is refused with a message that names the limit.

#include <QByteArray>
#include <QString>

#include "bounded_read.h"

namespace easel::svg {

// A drawing, or a picture it links to, read from disk.
using easel::kMaxFileBytes;
// A compressed drawing (.svgz) unpacked.
constexpr qint64 kMaxUnpackedBytes = kMaxFileBytes;
// One data: URI decoded.
constexpr qint64 kMaxDataUriBytes = 32 * 1024 * 1024;
// Attributes of one element, and the sum of their squares over the file: Qt's XML reader
// compares each attribute's name with every earlier one of its element.
constexpr int kMaxAttributes = 1000;
constexpr double kMaxAttributeWork = 4e8;
// Elements the file makes once every <use> (and shared clip path) is expanded.
constexpr qint64 kMaxElements = 1000000;
// Characters times their font size, in points, over all the text: the outlines' extent.
constexpr double kMaxTextExtent = 1e7;
// Linked drawings followed from one drawing when looking for a link back to it, and how deep.
constexpr int kMaxLinkedFiles = 64;
constexpr int kMaxLinkDepth = 8;

// Looks over raw XML, before the XML reader sees it, for an element with too many attributes
// (or too many between them all) and for entities that hold markup (which would let a few
// bytes make any number of elements). Returns what is wrong, or an empty text. Linear time.
QString markupBeyondLimits(const QByteArray& xml);

}  // namespace easel::svg
