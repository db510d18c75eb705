#include <QColor>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "svg_reader_impl.h"

namespace easel::svg::input {

QVector<double> numberList(const QString& text, bool* ok) {
    QVector<double> out;
    *ok = true;
    // Numbers as SVG's grammar reads them: a sign or a second point starts the next number
    // ("1-1", "0.5.5"), as minifiers write them.
    static const QRegularExpression number(
        "[\\s,]*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)");
    static const QRegularExpression trailing("^[\\s,]*$");
    int pos = 0;
    while (!trailing.match(text.midRef(pos)).hasMatch()) {
        const auto m = number.match(text, pos, QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchoredMatchOption);
        bool good = false;
        const double v = m.hasMatch() ? m.captured(1).toDouble(&good) : 0;
        if (!good || !std::isfinite(v)) {
            *ok = false;
            return {};
        }
        out.push_back(v);
        pos = m.capturedEnd();
    }
    return out;
}

namespace {

// Whether the text is a bare number without exponent ("12", "-0.5", ".5"), as most lengths
// are: what the pattern below reads as a number with no unit and no blanks.
bool bareNumber(const QString& text) {
    int i = 0, before = 0, after = 0;
    bool point = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= '0' && c <= '9')
            ++(point ? after : before);
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return before > 0 || after > 0;
}

}  // namespace

// A length split into its number and unit; false if it is not one.
bool splitLength(const QString& text, double* value, QString* unit) {
    if (bareNumber(text)) {
        *value = text.toDouble();
        *unit = QLatin1String("");
        return std::isfinite(*value);
    }
    static const QRegularExpression re(
        "^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*([a-zA-Z%]*)\\s*$");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    *value = m.captured(1).toDouble();
    *unit = m.captured(2);
    return std::isfinite(*value);
}

// A length in user units (CSS pixels); percentages and unknown units are not lengths here.
std::optional<double> userLength(const QString& text) {
    double v = 0;
    QString unit;
    if (!splitLength(text, &v, &unit) || unit == "%")
        return std::nullopt;
    const double ppu = pointsPerUnit(unit);
    if (ppu == 0)
        return std::nullopt;
    return v * ppu / 0.75;
}

QTransform parseTransform(const Node& node, const QString& text) {
    QTransform result;
    static const QRegularExpression item("\\s*,?\\s*([a-zA-Z]+)\\s*\\(([^)]*)\\)");
    int pos = 0;
    const QString trimmed = text.trimmed();
    while (pos < trimmed.size()) {
        const auto m = item.match(trimmed, pos, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchoredMatchOption);
        if (!m.hasMatch())
            fail(node, QString("transform \"%1\" cannot be read").arg(text));
        pos = m.capturedEnd();
        bool ok = false;
        const QVector<double> a = numberList(m.captured(2), &ok);
        const QString f = m.captured(1);
        QTransform t;
        auto need = [&](int low, int high) {
            if (!ok || a.size() < low || a.size() > high)
                fail(node, QString("transform \"%1\" cannot be read").arg(text));
        };
        if (f == "matrix") {
            need(6, 6);
            t = QTransform(a[0], a[1], a[2], a[3], a[4], a[5]);
        } else if (f == "translate") {
            need(1, 2);
            t = QTransform::fromTranslate(a[0], a.size() > 1 ? a[1] : 0);
        } else if (f == "scale") {
            need(1, 2);
            t = QTransform::fromScale(a[0], a.size() > 1 ? a[1] : a[0]);
        } else if (f == "rotate") {
            need(1, 3);
            if (a.size() == 2)
                need(1, 1);
            const double r = a[0] * M_PI / 180;
            const QTransform rot(std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0);
            if (a.size() == 3)
                t = QTransform::fromTranslate(-a[1], -a[2]) * rot *
                    QTransform::fromTranslate(a[1], a[2]);
            else
                t = rot;
        } else if (f == "skewX") {
            need(1, 1);
            t = QTransform(1, 0, std::tan(a[0] * M_PI / 180), 1, 0, 0);
        } else if (f == "skewY") {
            need(1, 1);
            t = QTransform(1, std::tan(a[0] * M_PI / 180), 0, 1, 0, 0);
        } else {
            fail(node, QString("transform \"%1\" cannot be read").arg(text));
        }
        // "A B" applies B first; in Qt's row-vector order that is B * A.
        result = t * result;
    }
    return result;
}

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// #rrggbb, the colour most files write for every shape, as QColor reads it, without its
// reading the name twice.
std::optional<QColor> sixDigitHex(const QString& t) {
    if (t.size() != 7 || t[0] != '#')
        return std::nullopt;
    int v[6];
    for (int k = 0; k < 6; ++k)
        if ((v[k] = hexDigit(t[k + 1])) < 0)
            return std::nullopt;
    return QColor(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
}

}  // namespace

std::optional<QColor> parseColor(const QString& text) {
    QString t = text.trimmed();
    if (const auto hex = sixDigitHex(t))
        return hex;
    // A function the value leaves open is closed at its end, as CSS closes it.
    if (t.count('(') == 1 && !t.contains(')'))
        t += ')';
    static const QRegularExpression rgb(
        "^rgba?\\(\\s*([\\d.]+)(%?)\\s*,?\\s*([\\d.]+)(%?)\\s*,?\\s*([\\d.]+)(%?)\\s*(?:[,/"
        "]\\s*([\\d.]+)(%?))?\\s*\\)$",
        QRegularExpression::CaseInsensitiveOption);
    // Most colours are #hex or names: only a function can match the patterns below.
    const bool function = t.contains('(');
    const auto m = function ? rgb.match(t) : QRegularExpressionMatch();
    if (m.hasMatch()) {
        auto channel = [&](int k) {
            const double v = m.captured(k).toDouble();
            const double c = m.captured(k + 1).isEmpty() ? v : v * 255 / 100;
            return static_cast<int>(std::lround(std::clamp(c, 0.0, 255.0)));
        };
        QColor c(channel(1), channel(3), channel(5));
        if (!m.captured(7).isEmpty()) {
            double a = m.captured(7).toDouble();
            if (!m.captured(8).isEmpty())
                a /= 100;
            c.setAlphaF(std::clamp(a, 0.0, 1.0));
        }
        return c;
    }
    static const QRegularExpression hsl(
        "^hsla?\\(\\s*([-\\d.]+)(?:deg)?\\s*,?\\s*([\\d.]+)%\\s*,?\\s*([\\d.]+)%\\s*"
        "(?:[,/]\\s*([\\d.]+)(%?))?\\s*\\)$",
        QRegularExpression::CaseInsensitiveOption);
    const auto h = function ? hsl.match(t) : QRegularExpressionMatch();
    if (h.hasMatch()) {
        const double hue = std::fmod(std::fmod(h.captured(1).toDouble(), 360) + 360, 360) / 360;
        QColor c = QColor::fromHslF(hue, std::clamp(h.captured(2).toDouble() / 100, 0.0, 1.0),
                                    std::clamp(h.captured(3).toDouble() / 100, 0.0, 1.0));
        if (!h.captured(4).isEmpty())
            c.setAlphaF(std::clamp(h.captured(4).toDouble() / (h.captured(5).isEmpty() ? 1 : 100),
                                   0.0, 1.0));
        return c;
    }
    if (t.compare("transparent", Qt::CaseInsensitive) == 0)
        return QColor(0, 0, 0, 0);
    if (t.isEmpty() || !QColor::isValidColor(t))
        return std::nullopt;
    // #rgba and #rrggbbaa are CSS's; Qt reads #aarrggbb, so they are turned around.
    if (t.startsWith('#') && (t.size() == 5 || t.size() == 9)) {
        const int n = t.size() == 5 ? 1 : 2;
        auto part = [&](int k) {
            QString digits = t.mid(1 + k * n, n);
            if (n == 1)
                digits += digits;
            return digits.toInt(nullptr, 16);
        };
        return QColor(part(0), part(1), part(2), part(3));
    }
    return QColor(t);
}

// A CSS length or percentage as a fraction (0.5 for "50%"), as in opacities and offsets.
std::optional<double> fraction(const QString& text) {
    QString t = text.trimmed();
    bool percent = t.endsWith('%');
    if (percent)
        t.chop(1);
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return percent ? v / 100 : v;
}

std::vector<double> lengthList(const QString& text) {
    std::vector<double> out;
    static const QRegularExpression separators("[\\s,]+");
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const auto v = userLength(part);
        if (!v)
            return out;
        out.push_back(*v);
    }
    return out;
}

double Reader::lengthAttr(const Node& node, const QString& name, double fallback) const {
    if (!node.has(name))
        return fallback;
    const QString text = node.attr(name).trimmed();
    std::optional<double> v = userLength(text);
    double number = 0;
    QString unit;
    if (!v && splitLength(text, &number, &unit)) {
        if (unit == "%") {
            static const QStringList across = {"x", "width", "cx", "rx", "x1", "x2", "dx"};
            static const QStringList down = {"y", "height", "cy", "ry", "y1", "y2", "dy"};
            const double extent = across.contains(name) ? viewport_.width()
                                  : down.contains(name) ? viewport_.height()
                                                        : diagonal();
            v = number / 100 * extent;
        } else if (unit == "em" || unit == "ex") {
            // The initial font size; lengths on shapes rarely use another.
            v = number * (unit == "em" ? 16 : 8);
        }
    }
    if (!v)
        fail(node, QString("%1=\"%2\" is not a length Easel can use").arg(name, node.attr(name)));
    return *v;
}

// A width or height given to a nested viewport: a percentage (or nothing, 100%) of the root's.
double Reader::viewportLength(const QString& text, bool across) const {
    if (text.isEmpty() || text.endsWith('%'))
        return (text.isEmpty() ? 1.0 : fraction(text).value_or(1)) *
               (across ? viewport_.width() : viewport_.height());
    return userLength(text).value_or(0);
}

}  // namespace easel::svg::input
