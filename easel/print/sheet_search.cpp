// The lattice search of layOutSheet.

#include <algorithm>
#include <cmath>

#include "sheet_layout.h"

namespace easel::print {

namespace {

// One copy of a lattice's repeating cell.
struct Member {
    QPointF offset;
    bool turned = false;
};

// Copies at cell + k * (period, 0) + r * stack for whole k and r.
struct Lattice {
    std::vector<Member> cell;
    double period = 0;
    QPointF stack;
    QString pattern;
};

// The least t in [lo, hi] from which on a copy (turned `tb`) at base + t * dir stays apart from
// one (turned `ta`) at the origin; at `hi` they must be apart. Scans down from `hi` in steps and
// then halves the last step, so a gap narrower than a step below the first touch is not used.
double leastShift(const SheetShape& shape, bool ta, bool tb, const QPointF& base,
                  const QPointF& dir, double lo, double hi, double spacing) {
    const SheetCopy a{QPointF(0, 0), ta};
    auto apartAt = [&](double t) { return shape.apart(a, SheetCopy{base + t * dir, tb}, spacing); };
    const double step = std::max((hi - lo) / 96, 0.25);
    double t = hi;
    while (t - step >= lo && apartAt(t - step))
        t -= step;
    double near = t - step;
    if (near < lo) {
        if (apartAt(lo))
            return lo;
        near = lo;
    }
    for (int k = 0; k < 40 && t - near > 1e-4; ++k) {
        const double mid = (near + t) / 2;
        (apartAt(mid) ? t : near) = mid;
    }
    return t;
}

// The least upward step of the next row of cells, shifted right by `sx`, that keeps every
// copy of it apart from every copy of this row.
double leastRowStep(const SheetShape& shape, const Lattice& l, double sx, double spacing) {
    double tallest = 0;
    for (const Member& m : l.cell)
        tallest = std::max(tallest, m.offset.y());
    const double reach = shape.width() + spacing + 1;
    const double hi = shape.height() + spacing + 2 * tallest + 1;
    double step = 0;
    for (const Member& a : l.cell) {
        for (const Member& b : l.cell) {
            const double dx0 = b.offset.x() + sx - a.offset.x();
            const int kFrom = static_cast<int>(std::floor((-reach - dx0) / l.period));
            const int kTo = static_cast<int>(std::ceil((reach - dx0) / l.period));
            for (int k = kFrom; k <= kTo; ++k) {
                const QPointF base(dx0 + k * l.period, b.offset.y() - a.offset.y());
                step = std::max(step, leastShift(shape, a.turned, b.turned, base, QPointF(0, 1),
                                                 step, hi, spacing));
            }
        }
    }
    return step;
}

// The lattices tried: rows all upright, rows with every other copy turned, and rows with
// every other row turned (shifted along the row by a share of the pitch).
std::vector<Lattice> rowPatterns(const SheetShape& shape, double spacing) {
    const double reach = shape.width() + spacing + 1;
    const double pitch =
        leastShift(shape, false, false, QPointF(0, 0), QPointF(1, 0), 0, reach, spacing);
    std::vector<Lattice> rows;
    rows.push_back(Lattice{{Member{}}, pitch, {}, QStringLiteral("rows of upright copies")});

    const double turnedAfter =
        leastShift(shape, false, true, QPointF(0, 0), QPointF(1, 0), 0, reach, spacing);
    const double uprightAfter =
        leastShift(shape, true, false, QPointF(0, 0), QPointF(1, 0), 0, reach, spacing);
    rows.push_back(Lattice{{Member{}, Member{QPointF(turnedAfter, 0), true}},
                           std::max(turnedAfter + uprightAfter, pitch),
                           {},
                           QStringLiteral("rows with every other copy turned")});

    const double hi = shape.height() + spacing + 1;
    for (int share = 0; share < 4; ++share) {
        const double u = pitch * share / 4;
        double v = 0;
        const int kFrom = static_cast<int>(std::floor((u - reach) / pitch));
        const int kTo = static_cast<int>(std::ceil((u + reach) / pitch));
        for (int k = kFrom; k <= kTo; ++k)
            v = std::max(v, leastShift(shape, false, true, QPointF(u - k * pitch, 0), QPointF(0, 1),
                                       v, hi, spacing));
        rows.push_back(Lattice{{Member{}, Member{QPointF(u, v), true}},
                               pitch,
                               {},
                               QStringLiteral("rows with every other row turned")});
    }
    return rows;
}

// Every copy of the lattice that fits the sheet, the cell's first copy of the first row at
// `origin` (further rows and cells go both ways from it).
std::vector<SheetCopy> copiesOn(const SheetShape& shape, const Lattice& l, const QPointF& origin,
                                const SheetRules& rules) {
    std::vector<SheetCopy> copies;
    if (l.stack.y() <= 0 || l.period <= 0)
        return copies;
    const int rows = static_cast<int>(std::ceil(rules.height / l.stack.y())) + 1;
    for (int r = -1; r <= rows; ++r) {
        const QPointF rowOrigin = origin + r * l.stack;
        const double first = std::floor((-shape.width() - rowOrigin.x()) / l.period) - 1;
        for (double k = first; rowOrigin.x() + k * l.period <= rules.width; k += 1) {
            for (const Member& m : l.cell) {
                const SheetCopy c{rowOrigin + QPointF(k * l.period, 0) + m.offset, m.turned};
                if (shape.fits(c, rules))
                    copies.push_back(c);
            }
        }
    }
    return copies;
}

// Drops any copy too close to one kept before it: a lattice is worked out to the search's
// precision, and what is written is measured exactly.
void keepApart(const SheetShape& shape, double spacing, std::vector<SheetCopy>& copies) {
    std::vector<SheetCopy> kept;
    for (const SheetCopy& c : copies) {
        bool ok = true;
        for (const SheetCopy& k : kept)
            ok = ok && shape.apart(c, k, spacing);
        if (ok)
            kept.push_back(c);
    }
    copies.swap(kept);
}

// Moves the copies to the middle of the room the margins leave, as far as the marks let them.
void centre(const SheetShape& shape, const SheetRules& rules, std::vector<SheetCopy>& copies) {
    if (copies.empty())
        return;
    double x0 = rules.width, y0 = rules.height, x1 = 0, y1 = 0;
    for (const SheetCopy& c : copies) {
        x0 = std::min(x0, c.at.x());
        y0 = std::min(y0, c.at.y());
        x1 = std::max(x1, c.at.x() + shape.width());
        y1 = std::max(y1, c.at.y() + shape.height());
    }
    const double dx = ((rules.width - rules.margin - x1) - (x0 - rules.margin)) / 2;
    const double dy = ((rules.height - rules.margin - y1) - (y0 - rules.margin)) / 2;
    for (const QPointF& d : {QPointF(dx, dy), QPointF(dx, 0), QPointF(0, dy)}) {
        bool fit = true;
        for (const SheetCopy& c : copies)
            fit = fit && shape.fits(SheetCopy{c.at + d, c.turned}, rules);
        if (fit) {
            for (SheetCopy& c : copies)
                c.at += d;
            return;
        }
    }
}

}  // namespace

SheetLayout layOutSheet(const Polygon& outline, double width, double height,
                        const SheetRules& given, int wanted) {
    const SheetShape shape(outline);
    SheetLayout best;
    if (outline.size() < 3)
        return best;
    const double spacing = given.spacing;
    std::vector<Lattice> lattices;
    for (const Lattice& row : rowPatterns(shape, spacing)) {
        for (int share = 0; share < 8; ++share) {
            Lattice l = row;
            const double sx = l.period * share / 8;
            l.stack = QPointF(sx, leastRowStep(shape, l, sx, spacing));
            lattices.push_back(l);
        }
    }
    for (const bool landscape : {false, true}) {
        SheetRules rules = given;
        rules.width = landscape ? std::max(width, height) : std::min(width, height);
        rules.height = landscape ? std::min(width, height) : std::max(width, height);
        for (const Lattice& l : lattices) {
            for (int phase = 0; phase < 8; ++phase) {
                const QPointF origin(rules.margin + l.period * (phase % 4) / 4,
                                     rules.margin + l.stack.y() * (phase / 4) / 2);
                std::vector<SheetCopy> copies = copiesOn(shape, l, origin, rules);
                if (copies.size() <= best.copies.size())
                    continue;
                keepApart(shape, spacing, copies);
                if (copies.size() <= best.copies.size())
                    continue;
                best = SheetLayout{landscape, rules.width, rules.height, l.pattern, copies};
            }
        }
    }
    if (wanted > 0 && static_cast<size_t>(wanted) < best.copies.size()) {
        // The first copies in reading order, then centred as a block.
        std::sort(best.copies.begin(), best.copies.end(),
                  [](const SheetCopy& a, const SheetCopy& b) {
                      if (std::abs(a.at.y() - b.at.y()) > 1e-6)
                          return a.at.y() > b.at.y();
                      return a.at.x() < b.at.x();
                  });
        best.copies.resize(static_cast<size_t>(wanted));
    }
    SheetRules rules = given;
    rules.width = best.width;
    rules.height = best.height;
    centre(shape, rules, best.copies);
    // Reading order: top row first, left to right.
    std::sort(best.copies.begin(), best.copies.end(), [](const SheetCopy& a, const SheetCopy& b) {
        if (std::abs(a.at.y() - b.at.y()) > 1e-6)
            return a.at.y() > b.at.y();
        return a.at.x() < b.at.x();
    });
    return best;
}

}  // namespace easel::print
