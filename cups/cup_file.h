#pragma once

// The text of a cups.ini file: named cup sizes, one section each.
//
//   # A comment (also ';'), or a blank line, anywhere.
//   [8oz]
//   description = 8 oz hot cup
//   top = 80mm
//   bottom = 56mm
//   height = 93mm
//
// A name is 1 to 40 letters, digits, '.', '_' or '-', starting with a letter or a digit (it
// becomes part of a file name: cup-8oz.svg), compared without regard to case. A length is a
// number with mm, cm, in or pt: the file has no document whose unit a bare number could take.
// A key may be left out here: whether a cup is complete is judged where files are merged (a
// user's file may change one figure of a shipped cup).
//
// Pure text in, figures out: nothing here reads a file. Any thread.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace cups {

// The most a name, a description and a line may hold, and the most cups one file may name:
// a file past these is not a table of cups anyone wrote by hand.
constexpr int kMaxNameLength = 40;
constexpr int kMaxDescriptionLength = 80;
constexpr int kMaxLineLength = 1000;
constexpr int kMaxCups = 1000;
// The most problems one file reports; the rest are counted in one more line.
constexpr int kMaxProblems = 20;
// The largest figure a cup may have, in millimetres.
constexpr double kMaxFigureMm = 1000;

// One section. Figures are in points, 0 where the section does not give one.
struct CupEntry {
    QString name;
    QString description;  // empty when not given
    double top = 0;
    double bottom = 0;
    double height = 0;  // vertical, as measured standing beside the cup
    int line = 0;       // of the section's [name]
};

struct FileProblem {
    int line = 0;  // 1 for the first; 0 for the file as a whole
    QString message;
};

struct CupFile {
    QVector<CupEntry> cups;  // in the file's order
    QVector<FileProblem> problems;
};

// Reads a whole file's text. A file with problems still returns the sections it could read, but
// a caller takes none of them (cup_library.h): half a table is not what its author meant.
CupFile parseCupFile(const QByteArray& text);

// Whether `name` may name a cup (see above).
bool isCupName(const QString& name);

}  // namespace cups
