#pragma once

// Laying out SVG text as glyph outlines, with Qt's font engine (fonts found through
// fontconfig): <text> with <tspan> runs, absolute and relative positions (one per character
// where given as lists), text-anchor per text chunk, letter and word spacing; and flowed text
// (Inkscape's <flowRoot>), wrapped into a rectangle line by line.
//
// Needs a QGuiApplication (fonts). Outlines are in the text's user space, y down.

#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace easel::svg {

struct TextFont {
    QStringList families;  // as in font-family, generic names included
    double size = 16;      // user units
    int weight = 400;      // CSS weight
    bool italic = false;
    double letterSpacing = 0;
    double wordSpacing = 0;
    int anchor = 0;  // 0 start, 1 middle, 2 end (flowed text: its text-align)
};

struct TextRun {
    QString text;  // whitespace already handled
    TextFont font;
    // Positions for the run's characters, in order: absolute x and y, then relative shifts;
    // a list shorter than the text leaves the rest of the characters to flow on.
    std::vector<double> x, y, dx, dy;
};

// What became of the families asked for that are not installed.
struct FontReport {
    // Those no installed font answers: their text is drawn with the closest installed one.
    QStringList missing;
    // Those drawn with an installed metric-compatible family instead (see svg_font_aliases.h),
    // each with that family.
    std::vector<std::pair<QString, QString>> substitutes;
};

// The outline of each run, placed one after the other; runs' absolute x start new chunks,
// which are anchored as a whole. `fonts`, when given, receives what became of the families
// that are not installed.
std::vector<QPainterPath> layoutText(const std::vector<TextRun>& runs, FontReport* fonts);

// Flowed text: paragraphs of runs wrapped into `region` at `lineHeight` times the font size.
struct FlowParagraph {
    std::vector<TextRun> runs;
};
std::vector<std::vector<QPainterPath>> layoutFlow(const std::vector<FlowParagraph>& paragraphs,
                                                  const QRectF& region, double lineHeight,
                                                  FontReport* fonts);

}  // namespace easel::svg
