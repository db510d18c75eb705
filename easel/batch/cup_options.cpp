/*
 * Resolves cup names from the command line into diameters and heights. Parsing only records and
 * checks the names; at run time easelCupLibrary reads the table, applyCup fills one batch job's
 * missing --top and --bottom from it, and runCupTemplates looks up every named cup and checks
 * every template before writing any of them. Each lookup or table problem is said on err after
 * "easel: ", and the run then returns kExitUsage or false. listCups prints the table with where
 * each size came from.
 */
#include "cup_options.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <optional>

#include "batch.h"
#include "cup_template.h"
#include "print_length.h"
#include "print_steps.h"
#include "svg_common.h"
#include "units.h"

namespace easel {

namespace {

void say(QTextStream& err, const QString& line) {
    err << "easel: " << line << Qt::endl;
}

// A figure as a length the command line takes, exact to a nanometre.
QString lengthText(double points) {
    // Six decimals of millimetres keep a nanometre; trailing zeros and then a bare point are cut,
    // so 80 mm becomes "80.000000", then "80", then "80mm", and 12.5 mm becomes "12.5mm".
    QString text = QString::number(points / plugin::units::kPointsPerMillimetre, 'f', 6);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text + "mm";
}

// What a message quotes of a name the user typed: short, printable.
QString typed(const QString& name) {
    // Cuts to 40 characters and turns unprintable ones into '?'; a name that was cut ends in ...'
    // instead of a plain closing quote.
    QString shown = name.left(40);
    for (QChar& c : shown) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return "'" + shown + (name.size() > 40 ? "...'" : "'");
}

// Says the problems of the table's files; false when there are any.
bool tableUsable(const cups::CupLibrary& library, QTextStream& err) {
    // Every problem is said, not just the first, so one run shows all mistakes in the files.
    for (const QString& problem : library.problems)
        say(err, problem);
    if (library.problems.isEmpty())
        return true;
    say(err, "the cup sizes cannot be used until the file is put right");
    return false;
}

const cups::Cup* findOrSay(const cups::CupLibrary& library, const QString& name, QTextStream& err) {
    if (const cups::Cup* cup = library.find(name))
        return cup;
    const QStringList close = library.closeNames(name);
    QString hint;
    if (!close.isEmpty()) {
        // With close names 8oz, 12oz and 16oz the hint reads "; did you mean 8oz, 12oz or 16oz?",
        // with one only "; did you mean 8oz?"; without close names there is no hint.
        QStringList choices = close;
        const QString last = choices.takeLast();
        hint = QString("; did you mean %1?")
                   .arg(choices.isEmpty() ? last : choices.join(", ") + " or " + last);
    }
    say(err, QString("unknown cup %1%2 ('easel --list-cups' lists the cup sizes)")
                 .arg(typed(name), hint));
    return nullptr;
}

// Fills in what the command line left out from `cup`, and says what the job takes of it.
void fillFromCup(const cups::Cup& cup, bool withHeight, BatchOptions* options, QTextStream& err) {
    QStringList taken, replaced;
    auto fill = [&](QString* option, const char* word, double points) {
        // An option the user typed is kept and listed as replaced; an empty one gets the cup's
        // figure written in millimetres, so it is later read like any typed length.
        if (option->isEmpty()) {
            *option = lengthText(points);
            taken << QString("%1 %2 mm").arg(word, cups::millimetres(points));
        } else {
            replaced << QString("--%1 %2").arg(word, *option);
        }
    };
    fill(&options->top, "top", cup.top);
    fill(&options->bottom, "bottom", cup.bottom);
    if (withHeight)
        fill(&options->height, "height", cup.height);
    // One line per cup, such as: cup 8oz (its title): top 80 mm, bottom 56 mm; --height 90mm given
    // instead.
    QString line = QString("cup %1 (%2)").arg(cup.name, cup.title());
    if (!taken.isEmpty())
        line += ": " + taken.join(", ");
    if (!replaced.isEmpty())
        line += QString("; %1 given instead").arg(replaced.join(", "));
    say(err, line);
}

// Whether a template can be made of `options` (a cup's figures filled in): the checks
// runTemplate makes before it writes, made for every cup before the first is written.
bool templatePossible(const BatchOptions& options, QString* error) {
    // Uses the same unit choice and reading of lengths as runTemplate; an unparsable length counts
    // as 0.
    const int16_t units = templateUnits(options);
    auto points = [&](const QString& text) {
        const std::optional<print::Length> l = print::parseLength(text);
        return l ? l->points(units) : 0.0;
    };
    print::CupMeasurements cup;
    cup.top = points(options.top);
    cup.bottom = points(options.bottom);
    cup.height = points(options.height);
    cup.alignment = options.align == QLatin1String("middle")   ? fxpipe::Middle
                    : options.align == QLatin1String("bottom") ? fxpipe::Bottom
                                                               : fxpipe::Top;
    cup.gap = options.gap.isEmpty() ? 0 : points(options.gap);
    cup.rulerUnits = units;
    return print::templateArtboard(cup, error).has_value();
}

// cup.svg and 8oz: cup-8oz.svg, in the same folder, as typed.
QString outputFor(const QString& output, const QString& cup) {
    const QFileInfo file(output);
    // The folder is cut from the path as typed rather than rebuilt, so relative paths stay
    // relative: out/cup.svg with 8oz gives out/cup-8oz.svg, and cup.v2.svg gives cup.v2-8oz.svg,
    // as only the last suffix is split off.
    const QString folder = output.left(output.size() - file.fileName().size());
    return folder + file.completeBaseName() + "-" + cup + "." + file.suffix();
}

}  // namespace

bool isCupOption(const QString& option) {
    return option == QLatin1String("--cup") || option == QLatin1String("--list-cups");
}

bool cupOptionTakesValue(const QString& option) {
    return option == QLatin1String("--cup");
}

bool parseCupOption(const QString& option, const QString& value, CupOptions* options,
                    QString* error) {
    if (option == QLatin1String("--list-cups")) {
        options->list = true;
        return true;
    }
    // A second --cup is refused rather than merged with the first or replacing it.
    if (!options->names.isEmpty()) {
        *error = "--cup is given twice: name several cups in one, such as --cup 8oz,12oz";
        return false;
    }
    QStringList names;
    for (const QString& part : value.split(',')) {
        const QString name = part.trimmed();
        // An empty piece, as in 8oz,,12oz, a trailing comma or an empty value, refuses the whole
        // option.
        if (name.isEmpty()) {
            *error = QString(
                         "--cup takes cup names separated by commas, such as 8oz or "
                         "8oz,12oz,16oz ('easel --list-cups' lists them), not %1")
                         .arg(typed(value));
            return false;
        }
        for (const QString& earlier : names) {
            // Names compare without case, so 8oz,8OZ is refused as naming one cup twice.
            if (earlier.compare(name, Qt::CaseInsensitive) == 0) {
                *error = QString("--cup names %1 twice").arg(typed(name));
                return false;
            }
        }
        names << name;
    }
    options->names = names;
    return true;
}

bool checkCupOptions(const BatchOptions& options, int argumentCount, bool makeTemplate, bool batch,
                     QString* error) {
    const CupOptions& cups = options.cups;
    // argumentCount includes --list-cups itself, so 1 means it was given alone.
    if (cups.list && argumentCount != 1) {
        *error = "--list-cups takes no other options";
        return false;
    }
    if (cups.names.isEmpty())
        return true;
    if (!makeTemplate && !batch) {
        *error = "--cup belongs to --batch or --template";
        return false;
    }
    // The checks run in this order, so --batch --release with two cups is refused with the
    // --release message.
    if (!makeTemplate && options.release) {
        *error =
            "--release gives back the flat art of the labels named by --select; it takes "
            "no --cup";
        return false;
    }
    if (!makeTemplate && cups.names.size() > 1) {
        *error = QString("--batch makes one label: --cup takes one cup there, not %1")
                     .arg(cups.names.size());
        return false;
    }
    return true;
}

QString cupHelpText() {
    return QStringLiteral(
        "Cup sizes by name:\n"
        "  --cup NAME       take the top and bottom diameters (for --template the height too)\n"
        "                   of a cup size such as 8oz or 16oz-cold: typical sizes shipped in\n"
        "                   cups.ini beside easel, and your own in\n"
        "                   $XDG_CONFIG_HOME/tessaly/cups.ini (~/.config/tessaly/cups.ini),\n"
        "                   which adds sizes or changes shipped ones; --top, --bottom or\n"
        "                   --height given as well wins over that figure of the cup\n"
        "  --cup NAME,NAME...\n"
        "                   with --template: one template for each cup, named after it\n"
        "                   (--output cup.svg writes cup-8oz.svg, cup-12oz.svg, ...), with a\n"
        "                   line of JSON for each on standard output\n"
        "  --list-cups      print the cup sizes and where they come from\n"
        "An unknown cup, or a cups.ini with a mistake (named by file and line), is refused\n"
        "with exit code 2 before anything is written.\n");
}

cups::CupLibrary easelCupLibrary() {
    return cups::loadCupLibrary(cups::shippedCupFile(QCoreApplication::applicationDirPath()),
                                cups::userCupFile());
}

int listCups(const cups::CupLibrary& library, QTextStream& out, QTextStream& err) {
    for (const QString& problem : library.problems)
        say(err, problem);
    // The name column is at least as wide as the NAME heading and grows to the longest name; a
    // negative field width left-aligns, the 6 right-aligns the figures.
    int width = 4;
    for (const cups::Cup& cup : library.cups)
        width = std::max(width, static_cast<int>(cup.name.size()));
    out << QString("%1  %2  %3  %4  %5\n")
               .arg("NAME", -width)
               .arg("TOP", 6)
               .arg("BOTTOM", 6)
               .arg("HEIGHT", 6)
               .arg("DESCRIPTION");
    for (const cups::Cup& cup : library.cups) {
        QString origin;
        if (cup.origin == cups::Cup::Origin::Added)
            origin = " (yours)";
        else if (cup.origin == cups::Cup::Origin::Changed)
            origin = " (changed by yours)";
        out << QString("%1  %2  %3  %4  %5%6\n")
                   .arg(cup.name, -width)
                   .arg(cups::millimetres(cup.top), 6)
                   .arg(cups::millimetres(cup.bottom), 6)
                   .arg(cups::millimetres(cup.height), 6)
                   .arg(cup.description, origin);
    }
    // The user's file is marked as not used when the library refused it, else as not there yet
    // when it does not exist.
    const QString user = cups::userCupFile();
    out << "\nDiameters and heights in millimetres. The shipped sizes are typical figures from\n"
           "makers' specifications: measure your own cup.\n"
        << "Shipped sizes:  " << cups::shippedCupFile(QCoreApplication::applicationDirPath())
        << "\nYour own sizes: " << user
        << (library.userFileRefused    ? " (not used: see the problems above)"
            : !QFileInfo::exists(user) ? " (not there yet)"
                                       : "")
        << "\n"
        << Qt::flush;
    // Sizes that did load are listed even with problems, but the exit code is then kExitUsage.
    return library.problems.isEmpty() ? kExitCommitted : kExitUsage;
}

bool applyCup(const cups::CupLibrary& library, BatchOptions* options, QTextStream& err) {
    if (!tableUsable(library, err))
        return false;
    // Takes the first name; with --batch checkCupOptions allows at most one, and an empty list
    // must not reach here.
    const cups::Cup* cup = findOrSay(library, options->cups.names.front(), err);
    if (!cup)
        return false;
    // The height is left alone, as it belongs to --template only.
    fillFromCup(*cup, false, options, err);
    return true;
}

int runCupTemplates(const cups::CupLibrary& library, const BatchOptions& options,
                    QTextStream& err) {
    if (!tableUsable(library, err))
        return kExitUsage;
    QVector<const cups::Cup*> chosen;
    // Every name is looked up before returning, so all unknown names are said in one run.
    for (const QString& name : options.cups.names)
        chosen.push_back(findOrSay(library, name, err));
    if (chosen.contains(nullptr))
        return kExitUsage;

    QVector<BatchOptions> runs;
    for (const cups::Cup* cup : chosen) {
        // Each cup gets its own copy of the options, so --top, --bottom or --height typed on the
        // command line apply to every cup.
        BatchOptions run = options;
        fillFromCup(*cup, true, &run, err);
        if (chosen.size() > 1)
            run.output = outputFor(options.output, cup->name);
        QString error;
        // All templates are checked before any is written, so a cup that cannot make one leaves no
        // files behind.
        if (!templatePossible(run, &error)) {
            say(err, QString("cup %1: %2; no template was written").arg(cup->name, error));
            return kExitUsage;
        }
        runs.push_back(run);
    }
    for (const BatchOptions& run : runs) {
        // A failed write stops the loop; templates already written stay, and the failed one's code
        // is returned.
        const int code = runTemplate(run, err);
        if (code != kExitCommitted)
            return code;
    }
    return kExitCommitted;
}

}  // namespace easel
