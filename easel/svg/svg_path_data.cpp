#include "svg_path_data.h"

#include <cmath>

#include "bezier.h"

namespace easel {

namespace {

class Scanner {
public:
    explicit Scanner(QStringView s) : s_(s) {}

    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_].isSpace()))
            ++pos_;
    }
    void skipSeparator() {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ',')
            ++pos_;
        skipSpace();
    }
    bool atEnd() {
        skipSpace();
        return pos_ >= s_.size();
    }
    // Whether a number starts here (after separators), without consuming it.
    bool numberAhead() {
        skipSeparator();
        if (pos_ >= s_.size())
            return false;
        const QChar c = s_[pos_];
        return c.isDigit() || c == '-' || c == '+' || c == '.';
    }
    QChar command() { return s_[pos_++]; }
    int pos() const { return pos_; }

    bool number(double* out) {
        skipSeparator();
        const int start = pos_;
        int p = pos_;
        auto digits = [&] {
            const int from = p;
            while (p < s_.size() && s_[p].isDigit())
                ++p;
            return p > from;
        };
        if (p < s_.size() && (s_[p] == '-' || s_[p] == '+'))
            ++p;
        bool any = digits();
        if (p < s_.size() && s_[p] == '.') {
            ++p;
            any = digits() || any;
        }
        if (!any)
            return false;
        if (p < s_.size() && (s_[p] == 'e' || s_[p] == 'E')) {
            int q = p + 1;
            if (q < s_.size() && (s_[q] == '-' || s_[q] == '+'))
                ++q;
            const int expStart = q;
            while (q < s_.size() && s_[q].isDigit())
                ++q;
            if (q > expStart)
                p = q;
        }
        bool ok = false;
        const double v = s_.mid(start, p - start).toString().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return false;
        pos_ = p;
        *out = v;
        return true;
    }

    // Arc flags may be written without separators ("a5 5 0 0110 10").
    bool flag(bool* out) {
        skipSeparator();
        if (pos_ < s_.size() && (s_[pos_] == '0' || s_[pos_] == '1')) {
            *out = s_[pos_++] == '1';
            return true;
        }
        return false;
    }

private:
    QStringView s_;
    int pos_ = 0;
};

bool finite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Passes on what is finite. Numbers that read fine may still add up to infinity (relative
// steps of 1e308); such a point is held back and noted, and the parser stops there.
class FiniteSink : public PathSink {
public:
    explicit FiniteSink(PathSink& target) : target_(target) {}
    void moveTo(const QPointF& p) override {
        if (check({p}))
            target_.moveTo(p);
    }
    void lineTo(const QPointF& p) override {
        if (check({p}))
            target_.lineTo(p);
    }
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override {
        if (check({c1, c2, p}))
            target_.curveTo(c1, c2, p);
    }
    void closePath() override { target_.closePath(); }
    void flush() override { target_.flush(); }
    bool overflowed() const { return overflowed_; }

private:
    bool check(std::initializer_list<QPointF> points) {
        for (const QPointF& p : points)
            overflowed_ = overflowed_ || !finite(p);
        return !overflowed_;
    }
    PathSink& target_;
    bool overflowed_ = false;
};

}  // namespace

bool parsePathData(QStringView data, PathSink& target, QString* error) {
    FiniteSink sink(target);
    Scanner in(data);
    QPointF current, start, lastControl;
    QChar previous;
    bool started = false;
    auto fail = [&](const QString& what) {
        if (error)
            *error = QString("bad path data at offset %1: %2").arg(in.pos()).arg(what);
        sink.flush();
        return false;
    };
    while (!in.atEnd()) {
        const QChar cmd = in.command();
        const QChar upper = cmd.toUpper();
        const bool relative = cmd.isLower();
        if (QString("MLHVCSQTAZ").indexOf(upper) < 0)
            return fail(QString("unknown command '%1'").arg(cmd));
        if (!started && upper != 'M')
            return fail("path data must begin with a moveto");
        if (upper == 'Z') {
            sink.closePath();
            current = start;
            previous = 'Z';
            continue;
        }
        bool first = true;
        // A command repeats while numbers follow; at least one set is required.
        while (first || in.numberAhead()) {
            const QPointF base = relative ? current : QPointF();
            double v[7];
            auto read = [&](int n) {
                for (int k = 0; k < n; ++k)
                    if (!in.number(&v[k]))
                        return false;
                return true;
            };
            if (upper == 'M') {
                if (!read(2))
                    return fail("moveto needs two numbers");
                current = base + QPointF(v[0], v[1]);
                if (first) {
                    sink.moveTo(current);
                    start = current;
                    started = true;
                } else {
                    sink.lineTo(current);  // pairs after a moveto are linetos
                }
                lastControl = current;
            } else if (upper == 'L') {
                if (!read(2))
                    return fail("lineto needs two numbers");
                current = base + QPointF(v[0], v[1]);
                sink.lineTo(current);
            } else if (upper == 'H') {
                if (!read(1))
                    return fail("horizontal lineto needs a number");
                current.setX((relative ? current.x() : 0) + v[0]);
                sink.lineTo(current);
            } else if (upper == 'V') {
                if (!read(1))
                    return fail("vertical lineto needs a number");
                current.setY((relative ? current.y() : 0) + v[0]);
                sink.lineTo(current);
            } else if (upper == 'C') {
                if (!read(6))
                    return fail("curveto needs six numbers");
                const QPointF c1 = base + QPointF(v[0], v[1]);
                const QPointF c2 = base + QPointF(v[2], v[3]);
                current = base + QPointF(v[4], v[5]);
                sink.curveTo(c1, c2, current);
                lastControl = c2;
            } else if (upper == 'S') {
                if (!read(4))
                    return fail("smooth curveto needs four numbers");
                const bool follows = QString("CcSs").contains(previous);
                const QPointF c1 = follows ? current * 2 - lastControl : current;
                const QPointF c2 = base + QPointF(v[0], v[1]);
                current = base + QPointF(v[2], v[3]);
                sink.curveTo(c1, c2, current);
                lastControl = c2;
            } else if (upper == 'Q' || upper == 'T') {
                QPointF q;
                if (upper == 'Q') {
                    if (!read(4))
                        return fail("quadratic curveto needs four numbers");
                    q = base + QPointF(v[0], v[1]);
                    v[0] = v[2];
                    v[1] = v[3];
                } else {
                    if (!read(2))
                        return fail("smooth quadratic curveto needs two numbers");
                    const bool follows = QString("QqTt").contains(previous);
                    q = follows ? current * 2 - lastControl : current;
                }
                const QPointF end = base + QPointF(v[0], v[1]);
                // The cubic through the same curve: handles two thirds of the way to q.
                sink.curveTo(current + (q - current) * (2.0 / 3), end + (q - end) * (2.0 / 3), end);
                current = end;
                lastControl = q;
            } else if (upper == 'A') {
                bool large = false, sweep = false;
                if (!read(3) || !in.flag(&large) || !in.flag(&sweep) || !in.number(&v[3]) ||
                    !in.number(&v[4]))
                    return fail("arc needs radii, rotation, two flags and an end point");
                const QPointF end = base + QPointF(v[3], v[4]);
                if (finite(end))
                    arcTo(sink, current, v[0], v[1], v[2], large, sweep, end);
                else
                    sink.lineTo(end);  // held back and noted
                current = end;
            }
            if (sink.overflowed() || !finite(current) || !finite(lastControl))
                return fail("coordinates beyond the range of numbers");
            previous = first ? cmd : (upper == 'M' ? QChar(relative ? 'l' : 'L') : cmd);
            first = false;
        }
    }
    sink.flush();
    return true;
}

QString svgNumber(double value) {
    if (std::abs(value) < 1e-12)
        return "0";
    return QString::number(value, 'g', 12);
}

void PathDataWriter::add(QChar command, std::initializer_list<QPointF> points) {
    if (!data_.isEmpty())
        data_ += ' ';
    data_ += command;
    for (const QPointF& p : points) {
        data_ += ' ';
        data_ += svgNumber(p.x());
        data_ += ' ';
        data_ += svgNumber(p.y());
    }
}

void PathDataWriter::moveTo(const QPointF& p) {
    add('M', {p});
}
void PathDataWriter::lineTo(const QPointF& p) {
    add('L', {p});
}
void PathDataWriter::curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) {
    add('C', {c1, c2, p});
}
void PathDataWriter::closePath() {
    add('Z', {});
}

}  // namespace easel
