/*
 * Loads the shipped and the user's cup tables, merges them into one CupLibrary and answers lookups
 * by name. loadCupLibrary reads each file through readTable, parses it with parseCupFile and hands
 * both results to mergeCupFiles. mergeCupFiles checks the shipped entries first, then checks the
 * user's entries against the cups already accepted. find and closeNames work on the merged list;
 * closeNames normalises names with plain and ranks them by editDistance. Problems are collected as
 * located lines, and a file with any problem contributes no cups.
 */
#include "cup_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "regular_file.h"
#include "units.h"

namespace cups {

namespace {

// A line of 0 or less means the problem concerns the whole file, as when it cannot be read:
// "cups.ini: cannot be read ..." instead of "cups.ini:12: ...".
QString located(const QString& file, int line, const QString& message) {
    return line > 0 ? QString("%1:%2: %3").arg(file).arg(line).arg(message)
                    : QString("%1: %2").arg(file, message);
}

// "top and height": the figures a section leaves out.
QString missingFigures(const CupEntry& cup) {
    QStringList missing;
    if (cup.top <= 0)
        missing << "top";
    if (cup.bottom <= 0)
        missing << "bottom";
    if (cup.height <= 0)
        missing << "height";
    // With two missing figures the last one becomes "and height" and a space joins them: "top and
    // height". With all three, commas join them: "top, bottom, and height". A single missing
    // figure stays bare.
    if (missing.size() > 1)
        missing.last().prepend("and ");
    return missing.join(missing.size() > 2 ? ", " : " ");
}

Cup cupOf(const CupEntry& entry, Cup::Origin origin) {
    return Cup{entry.name, entry.description, entry.top, entry.bottom, entry.height, origin};
}

// Letters and digits only, in lower case: "8 oz" and "8OZ" both come to "8oz".
QString plain(const QString& name) {
    QString out;
    // Only the first 2 * kMaxNameLength characters are looked at, which bounds the cost of
    // editDistance on an overlong name.
    for (const QChar c : name.left(2 * kMaxNameLength)) {
        if (c.isLetterOrNumber())
            out += c.toLower();
    }
    return out;
}

// Levenshtein distance kept in a single row: `diagonal` carries the previous row's value at j - 1
// before that cell is overwritten. Example: "8oz" against "80z" gives 1, one substitution.
int editDistance(const QString& a, const QString& b) {
    std::vector<int> row(static_cast<size_t>(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[static_cast<size_t>(j)];
            row[static_cast<size_t>(j)] = std::min({above + 1, row[static_cast<size_t>(j) - 1] + 1,
                                                    diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// The file's bytes; false with `*why` when it cannot be had, `*missing` when it is not there.
bool readTable(const QString& path, QByteArray* data, bool* missing, QString* why) {
    native::NativeFile file = 0;
    std::int64_t size = 0;
    std::string reason;
    *missing = false;
    // Links are followed, and a Link result is reported the same way as NotRegular.
    switch (native::openRegularFile(QFile::encodeName(path).toStdString(), native::Links::Follow,
                                    &file, &size, &reason)) {
        case native::OpenResult::Opened:
            break;
        case native::OpenResult::Missing:
            *missing = true;
            *why = "cannot be read: it does not exist";
            return false;
        case native::OpenResult::NotRegular:
        case native::OpenResult::Link:
            *why = "cannot be read: it is a folder, a FIFO or a device, not a file";
            return false;
        case native::OpenResult::Failed:
            *why = "cannot be read: " + QString::fromStdString(reason);
            return false;
    }
    // The size known at opening is checked first, so an oversized file is refused without reading
    // it.
    if (size > kMaxFileBytes) {
        native::closeFile(file);
        *why = QString("is larger than %1 KB: not a table of cups").arg(kMaxFileBytes / 1024);
        return false;
    }
    // Read up to one byte past the limit, so that a file that grew since is caught too.
    data->resize(static_cast<int>(kMaxFileBytes) + 1);
    std::int64_t total = 0;
    for (;;) {
        const std::int64_t n =
            native::readFile(file, data->data() + total, data->size() - total, &reason);
        if (n < 0) {
            native::closeFile(file);
            *why = "cannot be read: " + QString::fromStdString(reason);
            return false;
        }
        // Stops at end of file or when the buffer of kMaxFileBytes + 1 bytes is full. A full
        // buffer means the file is over the limit, which the check after closing catches.
        if (n == 0 || (total += n) == data->size())
            break;
    }
    native::closeFile(file);
    if (total > kMaxFileBytes) {
        *why = QString("is larger than %1 KB: not a table of cups").arg(kMaxFileBytes / 1024);
        return false;
    }
    data->resize(static_cast<int>(total));
    return true;
}

}  // namespace

// A linear scan that returns the first match, so of two names differing only in case the earlier
// one wins. The pointer points into `cups` and stays valid only while that vector is unchanged.
const Cup* CupLibrary::find(const QString& name) const {
    for (const Cup& cup : cups) {
        if (cup.name.compare(name, Qt::CaseInsensitive) == 0)
            return &cup;
    }
    return nullptr;
}

QStringList CupLibrary::closeNames(const QString& name) const {
    // Names are compared after plain(), so spaces, punctuation and case do not count. An empty
    // result matches nothing, and the list comes back empty.
    const QString wanted = plain(name);
    std::vector<std::pair<int, QString>> scored;
    constexpr int slipsAndParts = 3;
    for (const Cup& cup : cups) {
        const QString candidate = plain(cup.name);
        if (wanted.isEmpty())
            continue;
        // A slip of a key or two first, then names the typed one is part of (or holds).
        const int slips = wanted.size() >= 8 ? 2 : 1;
        // Names whose lengths differ by more than the allowed slips cannot lie within that
        // distance, so editDistance is skipped for them. Example: typed "tall" against "talllatte"
        // differs in length by 5, so only the containment test can admit it, with score 1 + 1 = 2.
        const int distance = std::abs(candidate.size() - wanted.size()) <= slips
                                 ? editDistance(candidate, wanted)
                                 : slips + 1;
        int score = -1;
        if (distance <= slips)
            score = distance;
        else if (candidate.contains(wanted) || wanted.contains(candidate))
            score = slips + 1;
        if (score >= 0)
            scored.emplace_back(score, cup.name);
    }
    // A stable sort keeps library order among equal scores.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The same name but for case and punctuation is the one meant.
    const int worst = !scored.empty() && scored.front().first == 0 ? 0 : slipsAndParts;
    QStringList names;
    for (size_t k = 0; k < scored.size() && names.size() < 5; ++k) {
        if (scored[k].first <= worst)
            names << scored[k].second;
    }
    return names;
}

CupLibrary mergeCupFiles(const QString& shippedName, const CupFile& shipped,
                         const QString& userName, const CupFile* user) {
    CupLibrary library;
    QStringList problems;
    for (const FileProblem& p : shipped.problems)
        problems << located(shippedName, p.line, p.message);
    // Every shipped entry is checked before any is added, so one incomplete section keeps the
    // whole shipped table out.
    for (const CupEntry& cup : shipped.cups) {
        if (cup.top <= 0 || cup.bottom <= 0 || cup.height <= 0)
            problems << located(shippedName, cup.line,
                                QString("[%1] lacks %2 (every cup needs top, bottom and height)")
                                    .arg(cup.name, missingFigures(cup)));
    }
    if (problems.isEmpty()) {
        for (const CupEntry& cup : shipped.cups)
            library.cups.push_back(cupOf(cup, Cup::Origin::Shipped));
    }
    library.problems = problems;
    if (!user)
        return library;

    problems.clear();
    for (const FileProblem& p : user->problems)
        problems << located(userName, p.line, p.message);
    for (const CupEntry& cup : user->cups) {
        // A name counts as shipped through the case-insensitive find. When the shipped table was
        // refused, `library` is empty here, so every user entry needs all three figures.
        if (!library.find(cup.name) && (cup.top <= 0 || cup.bottom <= 0 || cup.height <= 0))
            problems << located(
                userName, cup.line,
                QString("[%1] lacks %2 (a cup that is not one of the shipped sizes needs top, "
                        "bottom and height)")
                    .arg(cup.name, missingFigures(cup)));
    }
    library.userFileRefused = !problems.isEmpty();
    library.problems += problems;
    if (library.userFileRefused)
        return library;
    // A user entry that repeats a name the user's file already added finds that cup and marks it
    // Changed.
    for (const CupEntry& entry : user->cups) {
        const Cup* found = library.find(entry.name);
        if (!found) {
            library.cups.push_back(cupOf(entry, Cup::Origin::Added));
            continue;
        }
        // find returns a const pointer; its distance from the start of the vector gives the index
        // of the same cup for writing.
        Cup* known = &library.cups[static_cast<int>(found - library.cups.constData())];
        known->origin = Cup::Origin::Changed;
        if (!entry.description.isEmpty())
            known->description = entry.description;
        // Only figures above zero replace the shipped ones, so a section may change just its
        // height.
        for (auto [mine, theirs] :
             {std::pair{&known->top, entry.top}, std::pair{&known->bottom, entry.bottom},
              std::pair{&known->height, entry.height}}) {
            if (theirs > 0)
                *mine = theirs;
        }
    }
    return library;
}

QString shippedCupFile(const QString& programFolder) {
    return QDir(programFolder).filePath("cups.ini");
}

QString userCupFile() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as if it were unset.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::home().filePath(".config");
    return QDir(config).filePath("tessaly/cups.ini");
}

CupLibrary loadCupLibrary(const QString& shippedPath, const QString& userPath) {
    QByteArray text;
    bool missing = false;
    QString why;
    CupFile shipped;
    if (!readTable(shippedPath, &text, &missing, &why))
        shipped.problems.push_back({0, why});
    else
        shipped = parseCupFile(text);

    CupFile user;
    bool haveUser = !userPath.isEmpty();
    // `text` and `why` are reused from the shipped read, and readTable resets `missing` on each
    // call. A missing user file drops the user part without a problem. Any other read failure is
    // passed on as a problem, which makes mergeCupFiles refuse the user file.
    if (haveUser && !readTable(userPath, &text, &missing, &why)) {
        haveUser = !missing;
        user.problems.push_back({0, why});
    } else if (haveUser) {
        user = parseCupFile(text);
    }
    return mergeCupFiles(shippedPath, shipped, userPath, haveUser ? &user : nullptr);
}

QString millimetres(double points) {
    QString text = QString::number(points / plugin::units::kPointsPerMillimetre, 'f', 2);
    // Trailing zeros, then a bare point, are chopped only while a point remains, so "80.00"
    // becomes "80" while "100" stays "100".
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.')))
        text.chop(1);
    return text;
}

}  // namespace cups
