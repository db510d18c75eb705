// Every SVG that Inkscape ships as examples, symbols, paint, markers and filters is opened by
// Easel's reader and drawn by its renderer. inkscape_refusals.txt lists the files Easel still
// refuses: a file on the list must be refused (take it off once Easel opens it), a file off
// the list must open and draw. The goal is an empty list.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "renderer.h"
#include "svg.h"

namespace {

const char kInkscapeShare[] = "/usr/share/inkscape";
const char* const kFolders[] = {"examples", "symbols", "paint", "markers", "filters"};

// Paths relative to the share folder, e.g. "symbols/FlowSymbols.svg".
std::vector<std::string> shippedFiles() {
    std::vector<std::string> files;
    const QDir share(kInkscapeShare);
    for (const char* folder : kFolders) {
        QStringList found;
        QDirIterator it(share.filePath(folder), {"*.svg", "*.svgz"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(share.relativeFilePath(it.next()));
        found.sort();
        for (const QString& f : found)
            files.push_back(f.toStdString());
    }
    return files;
}

// The list's file names; "#" starts a comment, which says why the file is refused.
std::optional<QSet<QString>> readRefusals() {
    QFile f(EASEL_INKSCAPE_REFUSALS);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QSet<QString> names;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().section('#', 0, 0).trimmed();
        if (!line.isEmpty())
            names.insert(line);
    }
    return names;
}

// Read once: every shipped file's case asks.
const std::optional<QSet<QString>>& refusalList() {
    static const std::optional<QSet<QString>> list = readRefusals();
    return list;
}

QSet<QString> expectedRefusals() {
    return refusalList().value_or(QSet<QString>());
}

class InkscapeFile : public ::testing::TestWithParam<std::string> {};

TEST_P(InkscapeFile, OpensAndDrawsUnlessListedAsRefused) {
    const QString name = QString::fromStdString(GetParam());
    const bool listed = expectedRefusals().contains(name);
    easel::Document document;
    QString error;
    const bool opened = easel::readSvgFile(QDir(kInkscapeShare).filePath(name), &document, &error);
    if (listed) {
        EXPECT_FALSE(opened) << name.toStdString()
                             << " opens now: take it off inkscape_refusals.txt";
        return;
    }
    ASSERT_TRUE(opened) << "refused: " << error.toStdString();
    // Drawn small: the point is that drawing whatever the file holds completes.
    const easel::Rect area = easel::outputArea(document);
    const double dpi = 72.0 * 300.0 / std::max(area.width(), area.height());
    const QImage picture = easel::renderImage(document, area, dpi, Qt::transparent);
    EXPECT_FALSE(picture.isNull());
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Shipped, InkscapeFile, ::testing::ValuesIn(shippedFiles()), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(InkscapeFile);

// A list that cannot be read, or names something that is no SVG file of the searched folders
// (a typo, a path from the wrong root), would leave files unchecked. The count shows progress
// in the test log. A listed file that this Inkscape does not ship (another release) is only
// named: it cannot be opened either way.
TEST(InkscapeFiles, RefusalListIsWellFormedAndCounted) {
    ASSERT_TRUE(refusalList().has_value()) << "cannot read " << EASEL_INKSCAPE_REFUSALS;
    for (const QString& name : *refusalList()) {
        const QString folder = name.section('/', 0, 0);
        const bool inSearchedFolder =
            std::any_of(std::begin(kFolders), std::end(kFolders),
                        [&](const char* f) { return folder == QLatin1String(f); });
        EXPECT_TRUE(inSearchedFolder && (name.endsWith(".svg") || name.endsWith(".svgz")))
            << "inkscape_refusals.txt lists " << name.toStdString()
            << ", which is no SVG file of the folders searched";
    }
    const std::vector<std::string> files = shippedFiles();
    if (files.empty())
        GTEST_SKIP() << "Inkscape's files are not installed (scripts/setup installs inkscape)";
    QSet<QString> shipped;
    for (const std::string& f : files)
        shipped.insert(QString::fromStdString(f));
    int refused = 0;
    for (const QString& name : *refusalList()) {
        if (shipped.contains(name))
            ++refused;
        else
            std::printf("inkscape_refusals.txt lists %s, which is not shipped\n", qPrintable(name));
    }
    std::printf("Easel refuses %d of the %d SVG files Inkscape ships\n", refused,
                static_cast<int>(files.size()));
}

}  // namespace
