#include "svg_path_data.h"

#include <charconv>
#include <cmath>

#include "bezier.h"

namespace easel {

namespace {

// The number a scanned numeral stands for. Most are short: read from a buffer on the stack,
// with no string made. What the fast reading cannot take exactly as Qt would (out of range,
// denormal, very long) goes the way of QString::toDouble, which has the last word.
bool toDouble(QStringView numeral, double* out) {
    char buffer[64];
    const qsizetype n = numeral.size();
    qsizetype skip = n > 0 && numeral[0] == QLatin1Char('+') ? 1 : 0;
    bool plain = n - skip > 0 && n - skip < qsizetype(sizeof buffer);
    bool nonZero = false, exponent = false;
    for (qsizetype k = skip; plain && k < n; ++k) {
        const char16_t c = numeral[k].unicode();
        plain = c < 0x80;  // other digits than ASCII ones are no number here
        exponent = exponent || c == 'e' || c == 'E';
        nonZero = nonZero || (!exponent && c >= '1' && c <= '9');
        buffer[k - skip] = static_cast<char>(c);
    }
    if (plain) {
        double v = 0;
        const auto [end, ec] = std::from_chars(buffer, buffer + (n - skip), v);
        // A zero from non-zero digits underflowed, which Qt refuses.
        if (ec == std::errc() && end == buffer + (n - skip) &&
            (std::isnormal(v) || (v == 0 && !nonZero))) {
            *out = v;
            return true;
        }
    }
    bool ok = false;
    const double v = numeral.toString().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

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
        double v = 0;
        if (!toDouble(s_.mid(start, p - start), &v))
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

namespace {

// Where a path stands as its data is read: the pen, the start of its subpath, the last
// control point (for the smooth commands) and the command before.
struct PathState {
    QPointF current, start, lastControl;
    QChar previous;
    bool started = false;
};

bool readNumbers(Scanner& in, double* v, int n) {
    for (int k = 0; k < n; ++k)
        if (!in.number(&v[k]))
            return false;
    return true;
}

// One set of numbers of a moveto or a lineto; what is wrong with them, or null.
const char* lineSegment(Scanner& in, PathSink& sink, PathState& st, QChar upper, bool relative,
                        bool first) {
    const QPointF base = relative ? st.current : QPointF();
    double v[2];
    if (upper == 'M') {
        if (!readNumbers(in, v, 2))
            return "moveto needs two numbers";
        st.current = base + QPointF(v[0], v[1]);
        if (first) {
            sink.moveTo(st.current);
            st.start = st.current;
            st.started = true;
        } else {
            sink.lineTo(st.current);  // pairs after a moveto are linetos
        }
        st.lastControl = st.current;
    } else if (upper == 'L') {
        if (!readNumbers(in, v, 2))
            return "lineto needs two numbers";
        st.current = base + QPointF(v[0], v[1]);
        sink.lineTo(st.current);
    } else if (upper == 'H') {
        if (!readNumbers(in, v, 1))
            return "horizontal lineto needs a number";
        st.current.setX((relative ? st.current.x() : 0) + v[0]);
        sink.lineTo(st.current);
    } else {
        if (!readNumbers(in, v, 1))
            return "vertical lineto needs a number";
        st.current.setY((relative ? st.current.y() : 0) + v[0]);
        sink.lineTo(st.current);
    }
    return nullptr;
}

// One set of numbers of a quadratic curveto, smooth or not, drawn as the cubic through the
// same curve; what is wrong with them, or null.
const char* quadraticSegment(Scanner& in, PathSink& sink, PathState& st, QChar upper,
                             bool relative) {
    const QPointF base = relative ? st.current : QPointF();
    double v[4];
    QPointF q;
    if (upper == 'Q') {
        if (!readNumbers(in, v, 4))
            return "quadratic curveto needs four numbers";
        q = base + QPointF(v[0], v[1]);
        v[0] = v[2];
        v[1] = v[3];
    } else {
        if (!readNumbers(in, v, 2))
            return "smooth quadratic curveto needs two numbers";
        const bool follows = QString("QqTt").contains(st.previous);
        q = follows ? st.current * 2 - st.lastControl : st.current;
    }
    const QPointF end = base + QPointF(v[0], v[1]);
    // The cubic through the same curve: handles two thirds of the way to q.
    sink.curveTo(st.current + (q - st.current) * (2.0 / 3), end + (q - end) * (2.0 / 3), end);
    st.current = end;
    st.lastControl = q;
    return nullptr;
}

// One set of numbers of a curveto, smooth curveto or arc; what is wrong with them, or null.
const char* curveSegment(Scanner& in, FiniteSink& sink, PathState& st, QChar upper, bool relative) {
    if (upper == 'Q' || upper == 'T')
        return quadraticSegment(in, sink, st, upper, relative);
    const QPointF base = relative ? st.current : QPointF();
    double v[7];
    if (upper == 'C') {
        if (!readNumbers(in, v, 6))
            return "curveto needs six numbers";
        const QPointF c1 = base + QPointF(v[0], v[1]);
        const QPointF c2 = base + QPointF(v[2], v[3]);
        st.current = base + QPointF(v[4], v[5]);
        sink.curveTo(c1, c2, st.current);
        st.lastControl = c2;
    } else if (upper == 'S') {
        if (!readNumbers(in, v, 4))
            return "smooth curveto needs four numbers";
        const bool follows = QString("CcSs").contains(st.previous);
        const QPointF c1 = follows ? st.current * 2 - st.lastControl : st.current;
        const QPointF c2 = base + QPointF(v[0], v[1]);
        st.current = base + QPointF(v[2], v[3]);
        sink.curveTo(c1, c2, st.current);
        st.lastControl = c2;
    } else {
        bool large = false, sweep = false;
        if (!readNumbers(in, v, 3) || !in.flag(&large) || !in.flag(&sweep) || !in.number(&v[3]) ||
            !in.number(&v[4]))
            return "arc needs radii, rotation, two flags and an end point";
        const QPointF end = base + QPointF(v[3], v[4]);
        if (finite(end))
            arcTo(sink, st.current, v[0], v[1], v[2], large, sweep, end);
        else
            sink.lineTo(end);  // held back and noted
        st.current = end;
    }
    return nullptr;
}

}  // namespace

bool parsePathData(QStringView data, PathSink& target, QString* error) {
    FiniteSink sink(target);
    Scanner in(data);
    PathState st;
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
        if (!st.started && upper != 'M')
            return fail("path data must begin with a moveto");
        if (upper == 'Z') {
            sink.closePath();
            st.current = st.start;
            st.previous = 'Z';
            continue;
        }
        bool first = true;
        // A command repeats while numbers follow; at least one set is required.
        while (first || in.numberAhead()) {
            const char* wrong = QString("MLHV").contains(upper)
                                    ? lineSegment(in, sink, st, upper, relative, first)
                                    : curveSegment(in, sink, st, upper, relative);
            if (wrong)
                return fail(wrong);
            if (sink.overflowed() || !finite(st.current) || !finite(st.lastControl))
                return fail("coordinates beyond the range of numbers");
            st.previous = first ? cmd : (upper == 'M' ? QChar(relative ? 'l' : 'L') : cmd);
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
