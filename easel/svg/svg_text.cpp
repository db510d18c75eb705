#include "svg_text.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>

#include "svg_font_aliases.h"

namespace easel::svg {

namespace {

// Fonts are outlined at this pixel size and scaled down, so that hinting and integer pixel
// sizes never touch the shapes.
constexpr double kDesignSize = 1000;
// The most spacing, in design units, that Qt's layout is handed.
constexpr double kMaxSpacing = 1000 * kDesignSize;

QString genericFamily(const QString& name, QFont::StyleHint* hint) {
    const QString n = name.toLower();
    if (n == "serif") {
        *hint = QFont::Serif;
        return "DejaVu Serif";
    }
    if (n == "sans-serif" || n == "system-ui") {
        *hint = QFont::SansSerif;
        return "DejaVu Sans";
    }
    if (n == "monospace") {
        *hint = QFont::Monospace;
        return "DejaVu Sans Mono";
    }
    if (n == "cursive" || n == "fantasy") {
        *hint = n == "cursive" ? QFont::Cursive : QFont::Fantasy;
        return QString();
    }
    return name;
}

bool installed(const QString& family) {
    static const QStringList families = QFontDatabase().families();
    for (const QString& f : families)
        if (f.compare(family, Qt::CaseInsensitive) == 0 ||
            f.startsWith(family + " [", Qt::CaseInsensitive))
            return true;
    return false;
}

// The first of the families drawn to the same metrics as `family` that is installed, if any.
// Asked once a family: a drawing sets thousands of runs in the same missing font, and each
// answer is a fontconfig substitution. Text may be laid out on several threads.
QString installedStandIn(const QString& family) {
    static QMutex lock;
    static QHash<QString, QString> answers;
    const QMutexLocker locked(&lock);
    const auto known = answers.constFind(family);
    if (known != answers.constEnd())
        return *known;
    QString standIn;
    for (const QString& alias : metricAliases(family)) {
        if (installed(alias)) {
            standIn = alias;
            break;
        }
    }
    answers.insert(family, standIn);
    return standIn;
}

// `family` as Qt names the face fontconfig matches: "Family [foundry]" when the family comes
// from several foundries. Qt would otherwise take any of them, such as a Type 1 twin of an
// OpenType face, which lacks the OpenType face's kerning. Asked once a face.
QString desktopFace(const QString& family, int weight, bool italic) {
    static QMutex lock;
    static QHash<QString, QString> answers;
    const QString key = QString("%1|%2|%3").arg(family).arg(weight).arg(italic);
    const QMutexLocker locked(&lock);
    const auto known = answers.constFind(key);
    if (known != answers.constEnd())
        return *known;
    static const QStringList qtFamilies = QFontDatabase().families();
    const QString foundry = matchedFoundry(family, weight, italic);
    const QString face = family + " [" + foundry + "]";
    const bool named = !foundry.isEmpty() && qtFamilies.contains(face, Qt::CaseInsensitive);
    return *answers.insert(key, named ? face : family);
}

// Qt's weight for a CSS weight: Qt names the nine CSS weights on a scale of its own, and a
// weight between two of them lies between theirs.
int qtWeight(int css) {
    static const int qt[] = {QFont::Thin,   QFont::ExtraLight, QFont::Light,
                             QFont::Normal, QFont::Medium,     QFont::DemiBold,
                             QFont::Bold,   QFont::ExtraBold,  QFont::Black};
    const double at = (std::clamp(css, 100, 900) - 100) / 100.0;
    const int low = std::min(int(at), 7);
    return int(std::lround(qt[low] + (qt[low + 1] - qt[low]) * (at - low)));
}

QFont makeFont(const TextFont& t, FontReport* report) {
    QFont font;
    QStringList families;
    QFont::StyleHint hint = QFont::AnyStyle;
    QStringList unknown;
    for (const QString& raw : t.families) {
        const QString name = raw.trimmed().remove('"').remove('\'');
        if (name.isEmpty())
            continue;
        const QString mapped = genericFamily(name, &hint);
        if (mapped.isEmpty())
            continue;
        if (installed(mapped)) {
            families << mapped;
            continue;
        }
        const QString standIn = installedStandIn(name);
        if (standIn.isEmpty()) {
            unknown << name;
            continue;
        }
        // Only the first family draws the text; those after it stand by for missing glyphs.
        const bool draws = families.isEmpty();
        families << standIn;
        const std::pair<QString, QString> use(name, standIn);
        if (report && draws &&
            std::find(report->substitutes.begin(), report->substitutes.end(), use) ==
                report->substitutes.end())
            report->substitutes.push_back(use);
    }
    if (families.isEmpty()) {
        if (report)
            for (const QString& u : unknown)
                if (!report->missing.contains(u))
                    report->missing << u;
        families << "DejaVu Sans";
    }
    families.front() = desktopFace(families.front(), t.weight, t.italic);
    font.setFamilies(families);
    font.setFamily(families.front());
    font.setStyleHint(hint);
    font.setPixelSize(static_cast<int>(kDesignSize));
    font.setWeight(qtWeight(t.weight));
    font.setItalic(t.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

struct Shaper {
    FontReport* report;
    std::map<QString, QFont> cache;

    // The font at the design size, with the run's spacing scaled to it: Qt's layout adds the
    // spacing while it shapes, so kerning and spacing come out as one advance.
    const QFont& font(const TextFont& t) {
        const QString key = t.families.join(',') + QString("|%1|%2|%3|%4")
                                                       .arg(t.weight)
                                                       .arg(t.italic)
                                                       .arg(t.letterSpacing / t.size, 0, 'g', 12)
                                                       .arg(t.wordSpacing / t.size, 0, 'g', 12);
        auto it = cache.find(key);
        if (it == cache.end()) {
            QFont font = makeFont(t, report);
            // Qt keeps spacing in fixed point, which a hostile file's spacing would overflow;
            // a thousand ems either way is already off the page.
            const double toDesign = t.size > 0 ? kDesignSize / t.size : 0;
            auto design = [&](double spacing) {
                const double v = std::clamp(spacing * toDesign, -kMaxSpacing, kMaxSpacing);
                return std::isfinite(v) ? v : 0.0;
            };
            if (t.letterSpacing != 0)
                font.setLetterSpacing(QFont::AbsoluteSpacing, design(t.letterSpacing));
            if (t.wordSpacing != 0)
                font.setWordSpacing(design(t.wordSpacing));
            it = cache.emplace(key, font).first;
        }
        return it->second;
    }
};

// `text` shaped as one line at the design size: HarfBuzz (inside Qt's layout) applies the
// font's kerning and shaping, and design metrics keep every advance unhinted and unrounded.
// Each glyph the layout placed is outlined from the very font and glyph index it chose
// (fallback fonts included), so what is drawn is what was measured.
struct ShapedLine {
    QTextLayout layout;
    double baseline = 0;
    double advance = 0;

    ShapedLine(const QString& text, const QFont& font) : layout(text, font) {
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return;
        line.setPosition(QPointF(0, 0));
        baseline = line.ascent();
        advance = line.horizontalAdvance();
    }

    // The glyphs of the characters from `from` on (-1: all), in design units from the line's
    // start on its baseline.
    void outline(int from, int length, QPainterPath* out, std::vector<PlacedGlyph>* placed) const {
        for (const QGlyphRun& run : layout.glyphRuns(from, length)) {
            const QRawFont raw = run.rawFont();
            const QVector<quint32> glyphs = run.glyphIndexes();
            const QVector<QPointF> positions = run.positions();
            for (int g = 0; g < glyphs.size() && g < positions.size(); ++g) {
                const QPointF origin(positions[g].x(), positions[g].y() - baseline);
                out->addPath(raw.pathForGlyph(glyphs[g]).translated(origin));
                if (placed)
                    placed->push_back({raw.familyName(), glyphs[g], origin, kDesignSize});
            }
        }
    }
};

// The advance of `text` set in `font`, in design units.
double advanceOf(const QFont& font, const QString& text) {
    return ShapedLine(text, font).advance;
}

// Places `text` with its baseline starting at `pen` (advancing it), into `out`.
void place(Shaper& shaper, const TextRun& run, int from, int to, QPointF* pen, QPainterPath* out,
           bool draw) {
    const QString text = run.text.mid(from, to - from);
    if (text.isEmpty())
        return;
    const double scale = run.font.size / kDesignSize;
    const ShapedLine line(text, shaper.font(run.font));
    if (draw) {
        QPainterPath glyphs;
        line.outline(-1, -1, &glyphs, nullptr);
        *out += QTransform(scale, 0, 0, scale, pen->x(), pen->y()).map(glyphs);
    }
    pen->rx() += line.advance * scale;
}

// Whether two runs are set in the same font, so that they shape as one: kerning holds across
// a change of colour alone.
bool sameFont(const TextFont& a, const TextFont& b) {
    return a.families == b.families && a.size == b.size && a.weight == b.weight &&
           a.italic == b.italic && a.letterSpacing == b.letterSpacing &&
           a.wordSpacing == b.wordSpacing;
}

// Whether the run's character `k` has a position of its own (a list entry that is a number).
bool ownPosition(const std::vector<double>& list, int k) {
    return k < int(list.size()) && !std::isnan(list[k]);
}

bool anyPosition(const TextRun& run, int k) {
    return ownPosition(run.x, k) || ownPosition(run.y, k) || ownPosition(run.dx, k) ||
           ownPosition(run.dy, k);
}

// Text chunks as SVG anchors them: each absolute x starts one, anchored as a whole by the
// text-anchor of its first character.
struct ChunkLayout {
    Shaper shaper;
    const std::vector<TextRun>& runs;
    std::vector<QPainterPath>& out;
    std::vector<std::vector<PlacedGlyph>>* glyphs;
    QPointF pen;
    struct Piece {
        size_t run;
        QPainterPath path;
        std::vector<PlacedGlyph> glyphs;
    };
    std::vector<Piece> chunk;
    // Stretches of runs waiting to be shaped together.
    struct Span {
        size_t run;
        int from, to;
    };
    std::vector<Span> group;
    double chunkStart = 0;
    int chunkAnchor = 0;
    bool started = false;

    void finishChunk() {
        flush();
        const double width = pen.x() - chunkStart;
        const double shift = chunkAnchor == 1 ? -width / 2 : chunkAnchor == 2 ? -width : 0;
        for (Piece& p : chunk) {
            out[p.run] += p.path.translated(shift, 0);
            for (PlacedGlyph& g : p.glyphs)
                (*glyphs)[p.run].push_back(
                    {g.family, g.index, g.origin + QPointF(shift, 0), g.size});
        }
        chunk.clear();
    }

    void startChunk(int anchor) {
        chunkStart = pen.x();
        chunkAnchor = anchor;
        started = true;
    }

    // Moves the pen as character `k` of `run` asks; whether it asked anything.
    bool position(const TextRun& run, int k) {
        const bool absolute = ownPosition(run.x, k);
        if (absolute) {
            finishChunk();
            pen.setX(run.x[k]);
        }
        if (absolute || !started)
            startChunk(run.font.anchor);
        if (ownPosition(run.y, k))
            pen.setY(run.y[k]);
        if (ownPosition(run.dx, k))
            pen.rx() += run.dx[k];
        if (ownPosition(run.dy, k))
            pen.ry() += run.dy[k];
        return anyPosition(run, k);
    }

    // A character with a position of its own starts a piece, as does a change of font; the
    // characters up to the next such are shaped as one, across runs, so that their kerning
    // and ligatures hold.
    void layRun(size_t r, const TextRun& run) {
        const int n = run.text.size();
        int k = 0;
        while (k < n) {
            if (anyPosition(run, k) ||
                (!group.empty() && !sameFont(runs[group.back().run].font, run.font)))
                flush();
            position(run, k);
            int end = k + 1;
            while (end < n && !anyPosition(run, end))
                ++end;
            group.push_back({r, k, end});
            k = end;
        }
    }

    // Shapes the characters gathered, each run's share of the glyphs a piece of its own.
    void flush() {
        if (group.empty())
            return;
        const TextFont& font = runs[group.front().run].font;
        QString text;
        for (const Span& s : group)
            text += runs[s.run].text.mid(s.from, s.to - s.from);
        const ShapedLine line(text, shaper.font(font));
        const double scale = font.size / kDesignSize;
        const QTransform toUser(scale, 0, 0, scale, pen.x(), pen.y());
        int offset = 0;
        for (const Span& s : group) {
            QPainterPath design;
            std::vector<PlacedGlyph> placed;
            line.outline(offset, s.to - s.from, &design, glyphs ? &placed : nullptr);
            Piece piece{s.run, toUser.map(design), {}};
            for (PlacedGlyph& g : placed)
                piece.glyphs.push_back({g.family, g.index, toUser.map(g.origin), font.size});
            chunk.push_back(std::move(piece));
            offset += s.to - s.from;
        }
        pen.rx() += line.advance * scale;
        group.clear();
    }
};

// A paragraph's words with the run each belongs to (a run's spaces separate words), and its
// largest font size and ascent.
struct Word {
    size_t run;
    QString text;
    bool spaceAfter;
};

std::vector<Word> wordsOf(Shaper& shaper, const FlowParagraph& para, double* size, double* ascent) {
    std::vector<Word> words;
    for (size_t r = 0; r < para.runs.size(); ++r) {
        const TextRun& run = para.runs[r];
        *size = std::max(*size, run.font.size);
        *ascent = std::max(
            *ascent, QFontMetricsF(shaper.font(run.font)).ascent() * run.font.size / kDesignSize);
        QString current;
        for (const QChar c : run.text) {
            if (c == ' ') {
                words.push_back({r, current, true});
                current.clear();
            } else {
                current += c;
            }
        }
        if (!current.isEmpty())
            words.push_back({r, current, false});
    }
    return words;
}

}  // namespace

std::vector<QPainterPath> layoutText(const std::vector<TextRun>& runs, FontReport* fonts,
                                     std::vector<std::vector<PlacedGlyph>>* glyphs) {
    std::vector<QPainterPath> out(runs.size());
    if (glyphs)
        glyphs->assign(runs.size(), {});
    ChunkLayout layout{Shaper{fonts, {}}, runs, out, glyphs, QPointF(0, 0), {}, {}, 0, 0, false};
    for (size_t r = 0; r < runs.size(); ++r)
        layout.layRun(r, runs[r]);
    layout.finishChunk();
    return out;
}

std::vector<std::vector<QPainterPath>> layoutFlow(const std::vector<FlowParagraph>& paragraphs,
                                                  const QRectF& region, double lineHeight,
                                                  FontReport* fonts) {
    Shaper shaper{fonts, {}};
    std::vector<std::vector<QPainterPath>> out;
    double y = region.top();
    for (const FlowParagraph& para : paragraphs) {
        std::vector<QPainterPath> paths(para.runs.size());
        double size = 0, ascent = 0;
        const std::vector<Word> words = wordsOf(shaper, para, &size, &ascent);
        if (size == 0)
            size = 16;
        const int anchor = para.runs.empty() ? 0 : para.runs.front().font.anchor;
        size_t w = 0;
        bool first = true;
        do {
            // One line: as many words as fit (at least one).
            double lineY = y + (first ? ascent : size * lineHeight);
            first = false;
            std::vector<std::pair<size_t, QPainterPath>> pieces;
            QPointF pen(0, lineY);
            size_t start = w;
            while (w < words.size()) {
                const Word& word = words[w];
                TextRun run = para.runs[word.run];
                QPointF trial = pen;
                QPainterPath ignored;
                run.text = word.text + (word.spaceAfter ? " " : "");
                place(shaper, run, 0, word.text.size(), &trial, &ignored, false);
                if (w > start && trial.x() > region.width() + 1e-6)
                    break;
                QPainterPath path;
                place(shaper, run, 0, run.text.size(), &pen, &path, true);
                pieces.emplace_back(word.run, path);
                ++w;
            }
            // The line's width without its trailing space.
            double width = pen.x();
            if (w > 0 && words[w - 1].spaceAfter) {
                const TextRun& run = para.runs[words[w - 1].run];
                width -= advanceOf(shaper.font(run.font), " ") * run.font.size / kDesignSize;
            }
            const double shift = region.left() + (anchor == 1   ? (region.width() - width) / 2
                                                  : anchor == 2 ? region.width() - width
                                                                : 0);
            for (auto& [run, path] : pieces)
                paths[run] += path.translated(shift, 0);
            y = lineY;
        } while (w < words.size());
        out.push_back(std::move(paths));
        // The next paragraph's first line is a line height below.
        y += size * lineHeight - ascent;
    }
    return out;
}

}  // namespace easel::svg
