#include "svg_text.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <map>

#include "svg_font_aliases.h"

namespace easel::svg {

namespace {

// Fonts are outlined at this pixel size and scaled down, so that hinting and integer pixel
// sizes never touch the shapes.
constexpr double kDesignSize = 1000;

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
    font.setFamilies(families);
    font.setFamily(families.front());
    font.setStyleHint(hint);
    font.setPixelSize(static_cast<int>(kDesignSize));
    font.setWeight(std::clamp((t.weight - 100) * 87 / 800 + 12, 0, 99));
    font.setItalic(t.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

struct Shaper {
    FontReport* report;
    std::map<QString, QFont> cache;

    const QFont& font(const TextFont& t) {
        const QString key = t.families.join(',') + QString("|%1|%2").arg(t.weight).arg(t.italic);
        auto it = cache.find(key);
        if (it == cache.end())
            it = cache.emplace(key, makeFont(t, report)).first;
        return it->second;
    }
};

// Places `text` with its baseline starting at `pen` (advancing it), into `out`.
void place(Shaper& shaper, const TextRun& run, int from, int to, QPointF* pen, QPainterPath* out,
           bool draw) {
    const QFont& font = shaper.font(run.font);
    const double scale = run.font.size / kDesignSize;
    const QString text = run.text.mid(from, to - from);
    if (text.isEmpty())
        return;
    QFontMetricsF metrics(font);
    if (run.font.letterSpacing == 0 && run.font.wordSpacing == 0) {
        if (draw) {
            QPainterPath glyphs;
            glyphs.addText(QPointF(0, 0), font, text);
            *out += QTransform(scale, 0, 0, scale, pen->x(), pen->y()).map(glyphs);
        }
        pen->rx() += metrics.horizontalAdvance(text) * scale;
        return;
    }
    for (const QChar c : text) {
        if (draw) {
            QPainterPath glyph;
            glyph.addText(QPointF(0, 0), font, QString(c));
            *out += QTransform(scale, 0, 0, scale, pen->x(), pen->y()).map(glyph);
        }
        pen->rx() += metrics.horizontalAdvance(c) * scale + run.font.letterSpacing +
                     (c == ' ' ? run.font.wordSpacing : 0);
    }
}

}  // namespace

std::vector<QPainterPath> layoutText(const std::vector<TextRun>& runs, FontReport* fonts) {
    Shaper shaper{fonts, {}};
    std::vector<QPainterPath> out(runs.size());
    QPointF pen(0, 0);
    // The chunk being laid out: the runs' pieces, to be shifted by its anchor at its end.
    struct Piece {
        size_t run;
        QPainterPath path;
    };
    std::vector<Piece> chunk;
    double chunkStart = 0;
    int chunkAnchor = 0;
    auto finishChunk = [&]() {
        const double width = pen.x() - chunkStart;
        const double shift = chunkAnchor == 1 ? -width / 2 : chunkAnchor == 2 ? -width : 0;
        for (Piece& p : chunk)
            out[p.run] += p.path.translated(shift, 0);
        chunk.clear();
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        const TextRun& run = runs[r];
        const int n = run.text.size();
        int k = 0;
        if (n == 0) {
            // A run without characters still moves the pen (a <tspan> that only holds others).
            if (!run.x.empty()) {
                finishChunk();
                pen.setX(run.x[0]);
                chunkStart = pen.x();
                chunkAnchor = run.font.anchor;
            }
            if (!run.y.empty())
                pen.setY(run.y[0]);
            if (!run.dx.empty())
                pen.rx() += run.dx[0];
            if (!run.dy.empty())
                pen.ry() += run.dy[0];
            continue;
        }
        while (k < n) {
            // Characters with their own position go one by one; the rest flow as one piece.
            const bool own = k < int(run.x.size()) || k < int(run.y.size()) ||
                             k < int(run.dx.size()) || k < int(run.dy.size());
            if (k < int(run.x.size())) {
                finishChunk();
                pen.setX(run.x[k]);
                chunkStart = pen.x();
                chunkAnchor = run.font.anchor;
            } else if (chunk.empty() && r == 0 && k == 0) {
                chunkStart = pen.x();
                chunkAnchor = run.font.anchor;
            }
            if (k < int(run.y.size()))
                pen.setY(run.y[k]);
            if (k < int(run.dx.size()))
                pen.rx() += run.dx[k];
            if (k < int(run.dy.size()))
                pen.ry() += run.dy[k];
            const int end = own ? k + 1 : n;
            Piece piece{r, {}};
            place(shaper, run, k, end, &pen, &piece.path, true);
            chunk.push_back(std::move(piece));
            k = end;
        }
    }
    finishChunk();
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
        // Words with the run they belong to; a run's spaces separate words.
        struct Word {
            size_t run;
            QString text;
            bool spaceAfter;
        };
        std::vector<Word> words;
        double size = 0, ascent = 0;
        for (size_t r = 0; r < para.runs.size(); ++r) {
            const TextRun& run = para.runs[r];
            size = std::max(size, run.font.size);
            ascent = std::max(ascent, QFontMetricsF(shaper.font(run.font)).ascent() *
                                          run.font.size / kDesignSize);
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
                width -= QFontMetricsF(shaper.font(run.font)).horizontalAdvance(' ') *
                             run.font.size / kDesignSize +
                         run.font.letterSpacing + run.font.wordSpacing;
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
