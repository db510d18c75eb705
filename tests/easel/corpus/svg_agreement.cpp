// svg_agreement: how many SVG cases a renderer draws as the reference pictures show them.
//
//   svg_agreement [options] PATH...
//
// PATH is an .svg file or a folder searched for them. Each case is drawn by the measured
// renderer and compared with its reference (agreement.h says when two pictures agree).
//   --engine easel|rsvg        what is measured: Easel's flat drawing (default) or rsvg-convert
//   --reference beside|rsvg    the reference: <case>.png beside the case (default), or
//                              rsvg-convert run now
//   --channel N --shift N --fraction F   the tolerance (defaults in agreement.h)
//   --diff DIR                 writes reference | drawing | differing pixels of each case that
//                              does not agree into DIR/<case>.png (--diff-all: of every case)
//   --floor PERCENT            exits with 1 when fewer than PERCENT % of the cases agree
//   --verbose                  lists the cases that agree too
// Prints one line per case that does not agree, the rate per folder and the overall rate.
// Cases without a reference are skipped and counted. Exits 2 on a usage error or no cases.

#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <map>

#include "agreement.h"

namespace {

struct Case {
    QString path;  // the SVG file
    QString name;  // relative to the PATH it was found under, without .svg
};

QList<Case> findCases(const QStringList& paths) {
    QList<Case> cases;
    for (const QString& p : paths) {
        const QFileInfo info(p);
        if (info.isFile()) {
            cases.append({info.absoluteFilePath(), info.completeBaseName()});
            continue;
        }
        const QDir root(info.absoluteFilePath());
        QStringList found;
        QDirIterator it(root.path(), {"*.svg"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        found.sort();
        for (const QString& f : found) {
            QString name = root.relativeFilePath(f);
            name.chop(4);
            cases.append({f, name});
        }
    }
    return cases;
}

QString area(const QString& name) {
    const int slash = name.indexOf('/');
    return slash < 0 ? QString(".") : name.left(slash);
}

void print(const QString& line) {
    std::fputs(qPrintable(line + '\n'), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // No display is needed; with enable_fonts the minimal platform reads fonts through
    // fontconfig, as a desktop session would.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    QGuiApplication app(argc, argv);
    using easel::corpus::Tolerance;
    const Tolerance defaults;

    QCommandLineParser parser;
    parser.setApplicationDescription("How many SVG cases a renderer draws as their reference pictures show them.");
    parser.addHelpOption();
    parser.addPositionalArgument("path", "An .svg case, or a folder searched for them.", "PATH...");
    const QCommandLineOption engine("engine", "easel (default) or rsvg.", "name", "easel");
    const QCommandLineOption reference("reference", "beside (default: <case>.png) or rsvg.", "kind", "beside");
    const QCommandLineOption channel("channel", "Channel tolerance, 0-255.", "n", QString::number(defaults.channel));
    const QCommandLineOption shift("shift", "Pixels an edge may move.", "n", QString::number(defaults.shift));
    const QCommandLineOption fraction("fraction", "Share of pixels that may differ.", "f", QString::number(defaults.fraction));
    const QCommandLineOption diff("diff", "Folder for side-by-side pictures of disagreeing cases.", "dir");
    const QCommandLineOption diffAll("diff-all", "Side-by-side pictures of every case.");
    const QCommandLineOption floorOption("floor", "Least agreement in percent.", "percent");
    const QCommandLineOption verbose("verbose", "List agreeing cases too.");
    parser.addOptions({engine, reference, channel, shift, fraction, diff, diffAll, floorOption, verbose});
    parser.process(app);

    const QString engineName = parser.value(engine), referenceKind = parser.value(reference);
    if ((engineName != "easel" && engineName != "rsvg") ||
        (referenceKind != "beside" && referenceKind != "rsvg")) {
        std::fputs("svg_agreement: --engine is easel or rsvg, --reference beside or rsvg\n", stderr);
        return 2;
    }
    Tolerance tolerance;
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = true;
    tolerance.channel = parser.value(channel).toInt(&ok1);
    tolerance.shift = parser.value(shift).toInt(&ok2);
    tolerance.fraction = parser.value(fraction).toDouble(&ok3);
    double floorPercent = 0;
    if (parser.isSet(floorOption))
        floorPercent = parser.value(floorOption).toDouble(&ok4);
    if (!ok1 || !ok2 || !ok3 || !ok4 || tolerance.shift < 0 || tolerance.channel < 0) {
        std::fputs("svg_agreement: a tolerance or the floor is not a number\n", stderr);
        return 2;
    }
    const QList<Case> cases = findCases(parser.positionalArguments());
    if (cases.isEmpty()) {
        std::fputs("svg_agreement: no .svg cases found\n", stderr);
        return 2;
    }
    const QString diffDir = parser.value(diff);

    std::map<QString, std::pair<int, int>> perArea;  // agreeing, compared
    int agreeing = 0, compared = 0, withoutReference = 0;
    for (const Case& c : cases) {
        QString error;
        QImage ref;
        if (referenceKind == "beside") {
            const QString png = c.path.left(c.path.size() - 4) + ".png";
            if (!QFileInfo::exists(png) || !ref.load(png)) {
                ++withoutReference;
                continue;
            }
        } else {
            ref = easel::corpus::drawWithRsvg(c.path, QSize(), &error);
            if (ref.isNull()) {
                print(QString("SKIP %1: no reference: %2").arg(c.name, error));
                ++withoutReference;
                continue;
            }
        }
        const QImage drawn = engineName == "easel" ? easel::corpus::drawWithEasel(c.path, ref.size(), &error)
                                                   : easel::corpus::drawWithRsvg(c.path, ref.size(), &error);
        const auto comparison = easel::corpus::compareImages(ref, drawn, tolerance);
        const bool agree = easel::corpus::agrees(comparison, tolerance);
        ++compared;
        auto& counts = perArea[area(c.name)];
        ++counts.second;
        if (agree) {
            ++agreeing;
            ++counts.first;
            if (parser.isSet(verbose))
                print(QString("ok   %1: %2% of pixels differ").arg(c.name).arg(100 * comparison.share(), 0, 'f', 2));
        } else if (drawn.isNull()) {
            print(QString("FAIL %1: refused: %2").arg(c.name, error.simplified()));
        } else {
            print(QString("FAIL %1: %2% of pixels differ").arg(c.name).arg(100 * comparison.share(), 0, 'f', 2));
        }
        if (!diffDir.isEmpty() && (!agree || parser.isSet(diffAll))) {
            const QString out = QDir(diffDir).filePath(c.name + ".png");
            QDir().mkpath(QFileInfo(out).absolutePath());
            easel::corpus::sideBySide(ref, drawn, comparison).save(out, "PNG");
        }
    }

    print("");
    for (const auto& [name, counts] : perArea)
        print(QString("  %1 %2/%3  %4%")
                  .arg(name, -24)
                  .arg(counts.first, 4)
                  .arg(counts.second, -4)
                  .arg(100.0 * counts.first / counts.second, 5, 'f', 1));
    if (withoutReference > 0)
        print(QString("%1 cases without a reference were skipped").arg(withoutReference));
    const double percent = compared > 0 ? 100.0 * agreeing / compared : 0;
    print(QString("agreement: %1/%2 (%3%) %4 against %5 references")
              .arg(agreeing)
              .arg(compared)
              .arg(percent, 0, 'f', 1)
              .arg(engineName, referenceKind == "beside" ? "the" : "rsvg-convert's"));
    if (compared == 0)
        return 2;
    if (parser.isSet(floorOption) && percent < floorPercent) {
        print(QString("agreement %1% is below the floor of %2%").arg(percent, 0, 'f', 1).arg(floorPercent));
        return 1;
    }
    return 0;
}
