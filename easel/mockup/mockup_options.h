#pragma once

// The mock-up options of Easel's batch mode and the picture file they ask for:
//
//   --mockup FILE.png              a picture of the label on its container, beside the output
//   --mockup-view front|back|left|right   front faces the label's centre, back its seam
//   --mockup-turntable N           N views round the container side by side (1 to 360)
//   --mockup-projection perspective|orthographic
//   --mockup-size WxH              pixels of one view (16 to 8192 a side; default 800x800)
//   --mockup-elevation DEGREES     how far the viewer looks down (-80 to 80; default 15)
//
// Parsing only checks the values; nothing is read or written until writeMockupFile.

#include <QSize>
#include <QString>

#include "document.h"
#include "mockup.h"

namespace easel {

struct MockupOptions {
    QString file;  // empty: no mock-up
    QString view = QStringLiteral("front");
    int turntable = 0;  // 0: one view
    Projection projection = Projection::Perspective;
    QSize size{800, 800};
    double elevation = 15;
    QString firstOption;  // the first option other than --mockup given, for the message
};

// Whether `option` (as given, without "=value") is one of the options above.
bool isMockupOption(const QString& option);

// Takes one option's value. On a bad value returns false with a message for the user.
bool parseMockupOption(const QString& option, const QString& value, MockupOptions* options,
                       QString* error);

// Checks the options together, once all are parsed: a view option needs --mockup, and a
// turntable strip must stay a picture that can be made.
bool checkMockupOptions(const MockupOptions& options, QString* error);

// The azimuth of a named view, in degrees.
double viewAzimuth(const QString& view);

// Writes the picture the options ask for of `envelope` (a Tessaly envelope carrying its cone),
// atomically. On failure returns false with a message naming the file in `error`.
bool writeMockupFile(const Document& document, ArtId envelope, const MockupOptions& options,
                     QString* error);

}  // namespace easel
