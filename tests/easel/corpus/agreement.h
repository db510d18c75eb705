#pragma once

// Whether two drawings of one SVG agree as a person comparing them would judge it: the same
// shapes, colours and coverage, whatever anti-aliasing each renderer chose.
//
// Pictures are compared on premultiplied RGBA, so a transparent pixel agrees with any other
// transparent one whatever its colour channels hold. A pixel of one picture agrees when each
// of its channels lies within `channel` of the range that the other picture's pixels span in
// the (2 shift + 1)-square around it, and the same holds the other way round. An edge that
// one renderer puts a fraction of a pixel (or up to `shift` pixels) away from the other, with
// its own grey levels, thus agrees; a missing or extra shape, a wrong colour, a gradient that
// is flat, a blur that is absent do not. Two pictures agree when the pixels that do not agree
// are at most `fraction` of the picture.
//
// Everything here runs on the calling thread; drawing needs a QGuiApplication (fonts, images).

#include <QImage>
#include <QSize>
#include <QString>

namespace easel::corpus {

struct Tolerance {
    int channel = 40;         // 0-255 on premultiplied channels
    int shift = 1;            // pixels
    double fraction = 0.004;  // of the picture's pixels
};

struct Comparison {
    bool sameSize = false;
    qint64 differing = 0;  // pixels that do not agree (all of them when the sizes differ)
    qint64 total = 0;      // pixels of the reference
    QImage mask;           // reference-sized, opaque red where a pixel does not agree

    double share() const { return total > 0 ? double(differing) / double(total) : 1.0; }
};

Comparison compareImages(const QImage& reference, const QImage& candidate,
                         const Tolerance& tolerance);
bool agrees(const Comparison& comparison, const Tolerance& tolerance);

// The reference, the candidate and the disagreeing pixels side by side on a light
// checkerboard (transparency shows), for a person to look at. `candidate` may be null (a
// refusal), and is then shown as an empty panel.
QImage sideBySide(const QImage& reference, const QImage& candidate, const Comparison& comparison);

// Easel's flat drawing of the SVG file: read with easel/svg's reader, the output area (the
// active artboard, i.e. the SVG's page) drawn by easel/render's renderer onto a transparent
// picture of `size` pixels. A file the reader refuses gives a null image and the reader's
// message in `error`.
QImage drawWithEasel(const QString& svgPath, const QSize& size, QString* error);

// librsvg's drawing of the SVG file by `rsvg-convert`, scaled to `size` when that is valid,
// else at its natural size (96 dpi). Waits at most 60 seconds. A null image and a message in
// `error` when rsvg-convert is missing, refuses the file or does not finish.
QImage drawWithRsvg(const QString& svgPath, const QSize& size, QString* error);

}  // namespace easel::corpus
