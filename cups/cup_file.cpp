/*
 * Parses a cups.ini text into cup sections and numbered problem messages. parseCupFile strips a
 * leading UTF-8 byte-order mark, splits the bytes on '\n', drops a trailing '\r' and feeds each
 * numbered line to a Reader. The Reader decodes each line and treats it as a blank or comment
 * line, a [name] section or a key = value entry. Its state is the current section's index, the
 * keys already seen there and the first line of each lower-cased name, so lines must arrive in
 * file order. Problems stop being stored at kMaxProblems, and finish adds one line counting the
 * rest, so it runs after the last line.
 */
#include "cup_file.h"

#include <QHash>
#include <QTextCodec>

#include <cmath>
#include <optional>

#include "units.h"

namespace cups {

namespace {

// What a message quotes of a line: short, and without characters a terminal would act on.
QString quoted(const QString& text) {
    // Keeps the first 40 characters and turns control and format characters into '?'. A
    // 45-character text shows its first 40 followed by "...'".
    QString shown = text.left(40);
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    }
    return "'" + shown + (text.size() > 40 ? "...'" : "'");
}

// A figure in points, or a message saying what is wrong with it.
std::optional<double> figure(const QString& key, const QString& value, QString* why) {
    // The unit must be explicit and the number finite, so "80" with no unit and "80px" are both
    // refused here.
    const std::optional<plugin::units::Length> length =
        plugin::units::parseLength(value.toStdString());
    const std::string unit = length ? length->unit : std::string();
    if (!length || (unit != "mm" && unit != "cm" && unit != "in" && unit != "pt") ||
        !std::isfinite(length->value)) {
        *why = QString("%1 takes a length with its unit (mm, cm, in or pt), such as 80mm, not %2")
                   .arg(key, quoted(value));
        return std::nullopt;
    }
    const double points = length->value * plugin::units::cssPointsPerUnit(unit);
    // Catches zero and negative lengths; the finiteness test above has already run.
    if (!(points > 0)) {
        *why = QString("%1 must be greater than 0, not %2").arg(key, quoted(value));
        return std::nullopt;
    }
    // The limit is converted to points, so it holds the same whatever unit the value was written
    // in.
    if (points > kMaxFigureMm * plugin::units::kPointsPerMillimetre) {
        *why = QString("%1 must be at most %2 mm, not %3")
                   .arg(key)
                   .arg(kMaxFigureMm)
                   .arg(quoted(value));
        return std::nullopt;
    }
    return points;
}

bool hasControl(const QString& text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

// Reads one file, line by line, into `file`.
class Reader {
public:
    explicit Reader(CupFile* file) : file_(file) {}

    // False once the file has named more cups than any table holds: the rest is not read.
    bool line(int number, const QByteArray& bytes) {
        number_ = number;
        // Measured in raw bytes before decoding, so a line of multi-byte characters reaches the
        // limit with fewer characters.
        if (bytes.size() > kMaxLineLength) {
            problem(QString("the line is longer than %1 characters").arg(kMaxLineLength));
            return true;
        }
        QTextCodec::ConverterState state;
        const QString text = QTextCodec::codecForMib(106)
                                 ->toUnicode(bytes.constData(), bytes.size(), &state)
                                 .trimmed();
        // A remainingChars count above zero means a multi-byte sequence was cut off at the end of
        // the line.
        if (state.invalidChars > 0 || state.remainingChars > 0) {
            problem("the line is not UTF-8 text");
            return true;
        }
        // Comment marks count only at the start of the trimmed line; a '#' after a value stays
        // part of the value.
        if (text.isEmpty() || text.startsWith('#') || text.startsWith(';'))
            return true;
        if (text.startsWith('['))
            return section(text);
        entry(text);
        return true;
    }

    void finish() {
        if (dropped_ > 0)
            file_->problems.push_back(
                {0, QString("and %1 more problem%2").arg(dropped_).arg(dropped_ > 1 ? "s" : "")});
    }

private:
    void problem(const QString& message) {
        // Once the cap is reached, only the count grows; the problem is still recorded against
        // number_, the line being read.
        if (file_->problems.size() < kMaxProblems)
            file_->problems.push_back({number_, message});
        else
            ++dropped_;
    }

    bool section(const QString& text) {
        // Reset before any check, so keys after a refused header never reach the previous cup.
        current_ = -1;
        keys_.clear();
        // Until a good [name] comes, its keys belong to the one refused here.
        underRefusedName_ = true;
        if (!text.endsWith(']')) {
            problem(QString("a cup's name goes between [ and ], not %1").arg(quoted(text)));
            return true;
        }
        const QString name = text.mid(1, text.size() - 2).trimmed();
        if (!isCupName(name)) {
            problem(QString("%1 is no cup name: give 1 to %2 letters, digits, '.', '_' or '-', "
                            "starting with a letter or a digit")
                        .arg(quoted(name))
                        .arg(kMaxNameLength));
            return true;
        }
        const QString key = name.toLower();
        // Names are compared lower-cased, so [8OZ] after [8oz] is refused, and underRefusedName_
        // keeps its keys quiet.
        if (firstLine_.contains(key)) {
            problem(
                QString("[%1] is given twice (first on line %2)").arg(name).arg(firstLine_[key]));
            return true;
        }
        // The only case that stops reading: returning false makes parseCupFile leave its loop.
        if (file_->cups.size() >= kMaxCups) {
            problem(
                QString("the file names more than %1 cups; the rest is not read").arg(kMaxCups));
            return false;
        }
        // Only accepted names are recorded, so a refused duplicate never replaces the line of the
        // first.
        firstLine_.insert(key, number_);
        underRefusedName_ = false;
        CupEntry cup;
        cup.name = name;
        cup.line = number_;
        file_->cups.push_back(cup);
        current_ = file_->cups.size() - 1;
        return true;
    }

    void entry(const QString& text) {
        const int equals = text.indexOf('=');
        if (equals < 0) {
            problem(QString("expected [name], key = value or a comment, not %1").arg(quoted(text)));
            return;
        }
        const QString key = text.left(equals).trimmed().toLower();
        const QString value = text.mid(equals + 1).trimmed();
        // underRefusedName_ starts false, so keys before the first header are each reported.
        if (current_ < 0) {
            // Under a refused [name] the message is said once, there.
            if (!underRefusedName_)
                problem(QString("%1 comes before any [name] of a cup").arg(quoted(key)));
            return;
        }
        CupEntry& cup = file_->cups[current_];
        if (key != QLatin1String("description") && key != QLatin1String("top") &&
            key != QLatin1String("bottom") && key != QLatin1String("height")) {
            problem(QString("unknown key %1: a cup takes description, top, bottom and height")
                        .arg(quoted(key)));
            return;
        }
        if (keys_.contains(key)) {
            problem(QString("%1 is given twice in [%2]").arg(key, cup.name));
            return;
        }
        // The key is recorded before its value is checked, so a good value after a refused one is
        // reported as given twice.
        keys_.insert(key, number_);
        if (key == QLatin1String("description")) {
            if (value.size() > kMaxDescriptionLength || hasControl(value))
                problem(QString("the description must be at most %1 characters of plain text")
                            .arg(kMaxDescriptionLength));
            else
                cup.description = value;
            return;
        }
        QString why;
        const std::optional<double> points = figure(key, value, &why);
        if (!points) {
            problem(why);
            return;
        }
        (key == QLatin1String("top")      ? cup.top
         : key == QLatin1String("bottom") ? cup.bottom
                                          : cup.height) = *points;
    }

    CupFile* file_;
    int number_ = 0;
    int current_ = -1;  // index of the section being read; -1 outside a good one
    int dropped_ = 0;
    bool underRefusedName_ = false;
    QHash<QString, int> firstLine_;  // lower-case name -> line of its [name]
    QHash<QString, int> keys_;       // keys of the current section
};

}  // namespace

bool isCupName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    for (int k = 0; k < name.size(); ++k) {
        const ushort c = name[k].unicode();
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // The first character must be an ASCII letter or digit; later ones may also be '.', '_' or
        // '-'. "8oz" passes; "-cup" and any non-ASCII letter fail.
        if (!alnum && (k == 0 || (c != '.' && c != '_' && c != '-')))
            return false;
    }
    return true;
}

CupFile parseCupFile(const QByteArray& text) {
    CupFile file;
    Reader reader(&file);
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    int start = 0, number = 0;
    // The test uses '<=' so a last line without '\n' is still read. "a\n" gives lines "a" and "",
    // and the empty one is skipped as blank.
    while (start <= body.size()) {
        int end = body.indexOf('\n', start);
        if (end < 0)
            end = body.size();
        ++number;
        QByteArray line = body.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!reader.line(number, line))
            break;
        start = end + 1;
    }
    reader.finish();
    return file;
}

}  // namespace cups
