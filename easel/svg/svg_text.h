#pragma once

// Laying out SVG text as glyph outlines, with Qt's font engine (fonts found through
// fontconfig): <text> with <tspan> runs, absolute and relative positions (one per character
// where given as lists), text-anchor per text chunk, letter and word spacing; and flowed text
// (Inkscape's <flowRoot>), wrapped into a rectangle line by line.
//
// Glyphs are placed as a shaping engine places them: Qt's text layout shapes with HarfBuzz
// (kerning, ligatures, marks) at a large design size with design metrics, so no advance is
// hinted or rounded, and the outlines drawn are those of the glyphs the layout chose. Qt
// rather than HarfBuzz alone because Qt also picks each character's font as fontconfig
// does (the family list, then the system's fallbacks), which HarfBuzz leaves to its caller.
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
    // a list shorter than the text, or NaN in it, leaves those characters to flow on.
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

// A glyph as the layout placed it: the family of the face it came from, its index there, its
// origin on the baseline in the text's user space, and its font size.
struct PlacedGlyph {
    QString family;
    quint32 index = 0;
    QPointF origin;
    double size = 0;
};

// The outline of each run, placed one after the other; runs' absolute x start new chunks,
// which are anchored as a whole. `fonts`, when given, receives what became of the families
// that are not installed; `glyphs`, when given, each run's glyphs as they were outlined.
std::vector<QPainterPath> layoutText(const std::vector<TextRun>& runs, FontReport* fonts,
                                     std::vector<std::vector<PlacedGlyph>>* glyphs = nullptr);

// Flowed text: paragraphs of runs wrapped into `region` at `lineHeight` times the font size.
struct FlowParagraph {
    std::vector<TextRun> runs;
};
std::vector<std::vector<QPainterPath>> layoutFlow(const std::vector<FlowParagraph>& paragraphs,
                                                  const QRectF& region, double lineHeight,
                                                  FontReport* fonts);

}  // namespace easel::svg
