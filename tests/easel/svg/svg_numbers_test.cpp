// Numbers as the reader takes them: path data, lengths and colours read the same whichever way
// the reader gets to them, exactly as Qt's own conversion reads the same text.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>

#include <cmath>
#include <cstring>

#include "read_document.h"
#include "svg.h"
#include "svg_path_data.h"

namespace easel {
namespace {

using fixture::readDocument;

// The first x coordinate path data "M<numeral> 0" reads, or nothing when it is refused.
std::optional<double> pathNumber(const QString& numeral) {
    AnchorBuilder b;
    QString error;
    if (!parsePathData(QString("M%1 0 L0 0").arg(numeral), b, &error) || b.subpaths().empty())
        return std::nullopt;
    return b.subpaths().front().anchors.front().p.x();
}

// What Qt reads from the numeral, with the path syntax's own refusal of infinities, as a
// moveto places it: from the origin (which makes -0 a 0).
std::optional<double> qtNumber(const QString& numeral) {
    bool ok = false;
    const double v = numeral.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return 0.0 + v;
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSameAsQt(const QString& numeral) {
    const auto got = pathNumber(numeral), want = qtNumber(numeral);
    ASSERT_EQ(got.has_value(), want.has_value())
        << numeral.toStdString() << ": read " << (got ? std::to_string(*got) : "nothing")
        << ", Qt reads " << (want ? std::to_string(*want) : "nothing");
    if (got) {
        EXPECT_TRUE(sameBits(*got, *want))
            << numeral.toStdString() << ": read " << *got << ", Qt reads " << *want;
    }
}

TEST(PathNumbers, ReadBitForBitAsQtReadsThem) {
    const char* const numerals[] = {
        "0", "-0", "+0", "0.0", "-0.000", "00012", "+5", "-5", ".5", "-.5", "5.", "1e5", "1E-5",
        "-.5e+3", "0.1", "0.3", "2.675", "123456789012345678901234567890", "1e308", "1.8e308",
        "4.9e-324", "2.2250738585072011e-308", "1e-320", "1e-400", "0e-400", "0.000e999",
        "9007199254740993", "0.30000000000000004", "1.00000000000000011102230246251565404",
        // Longer than any numeral written by hand.
        "1.000000000000000000000000000000000000000000000000000000000000000000000000001",
        "0.0000000000000000000000000000000000000000000000000000000000000000000000000005e70"};
    for (const char* n : numerals)
        expectSameAsQt(QString(n));
}

TEST(PathNumbers, ReadAsQtReadsThemOverManyShapesOfNumeral) {
    QRandomGenerator random(20261217);
    const QString alphabet = "0123456789";
    for (int k = 0; k < 20000; ++k) {
        QString n;
        if (random.bounded(4) == 0)
            n += random.bounded(2) ? '-' : '+';
        for (int d = random.bounded(20); d > 0; --d)
            n += alphabet[random.bounded(10)];
        if (random.bounded(2)) {
            n += '.';
            for (int d = random.bounded(20); d > 0; --d)
                n += alphabet[random.bounded(10)];
        }
        if (!n.contains(QRegExp("[0-9]")))
            n += '7';
        if (random.bounded(3) == 0)
            n += QString("e%1").arg(int(random.bounded(700)) - 350);
        expectSameAsQt(n);
    }
}

// Digits of other scripts are letters to the path syntax: a numeral made of them, or with one
// among ASCII digits, is refused however its code units look.
TEST(PathNumbers, DigitsOfOtherScriptsAreNoNumber) {
    for (const QString& n : {QString::fromUtf8("\u0661"), QString::fromUtf8("1\u06655"),
                             QString::fromUtf8("\uff11\uff12"), QString::fromUtf8("1\u0665")}) {
        AnchorBuilder b;
        QString error;
        EXPECT_FALSE(parsePathData(QString("M%1 0").arg(n), b, &error)) << n.toStdString();
    }
}

QByteArray page(const QString& body) {
    return QString(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
               "viewBox=\"0 0 100 100\">%1</svg>")
        .arg(body)
        .toUtf8();
}

const Art* firstPath(const Document& doc) {
    const Art* found = nullptr;
    doc.walk([&](const Art& a) {
        if (!found && a.type == ArtType::Path)
            found = &a;
        return !found;
    });
    return found;
}

// Stroke widths, bare numbers or not, in user units; a page of 100 px is 75 pt.
TEST(Lengths, BareNumbersAndLengthsWithUnitsRead) {
    struct Case {
        const char* width;
        double points;  // 0: not a length, the initial width of 1 px stays
    };
    const Case cases[] = {
        {"2", 1.5},    {"+2", 1.5},   {"2.", 1.5},   {".5", 0.375}, {"0.5", 0.375},    {"2e0", 1.5},
        {" 2 ", 1.5},  {"2px", 1.5},  {"3pt", 3},    {"1e1", 7.5},  {".", 0.75},       {"+", 0.75},
        {"2..", 0.75}, {"--2", 0.75}, {"2 2", 0.75}, {"abc", 0.75}, {"0012.50", 9.375}};
    for (const Case& c : cases) {
        const Document doc = readDocument(page(
            QString("<path d=\"M0 0H10\" stroke=\"#000\" stroke-width=\"%1\"/>").arg(c.width)));
        const Art* path = firstPath(doc);
        ASSERT_NE(path, nullptr) << c.width;
        EXPECT_NEAR(path->style.strokeWidth, c.points, 1e-12)
            << "stroke-width=\"" << c.width << "\": read " << path->style.strokeWidth
            << " pt, expected " << c.points;
    }
}

// Colours written as functions and as names or hex read alike; what is none of them is no
// colour.
TEST(Colours, FunctionsNamesAndHexReadAlike) {
    struct Case {
        const char* fill;
        double red, green, blue;
    };
    const Case cases[] = {{"#ff8000", 1, 128 / 255.0, 0},
                          {"#f80", 1, 136 / 255.0, 0},
                          {" #FF8000 ", 1, 128 / 255.0, 0},
                          {"#0a0B0c", 10 / 255.0, 11 / 255.0, 12 / 255.0},
                          // Not a colour: the initial black stays.
                          {"#ff800g", 0, 0, 0},
                          {"#ff8000a", 0, 0, 0},
                          {"rgb(255, 128, 0)", 1, 128 / 255.0, 0},
                          {"RGB(100%,50%,0%)", 1, 128 / 255.0, 0},
                          {"rgb(255 128 0", 1, 128 / 255.0, 0},
                          {"hsl(120, 100%, 25%)", 0, 0.5, 0},
                          {"orange", 1, 165 / 255.0, 0}};
    for (const Case& c : cases) {
        const Document doc =
            readDocument(page(QString("<path d=\"M0 0H10V10z\" fill=\"%1\"/>").arg(c.fill)));
        const Art* path = firstPath(doc);
        ASSERT_NE(path, nullptr) << c.fill;
        const auto& f = path->style.fill;
        EXPECT_NEAR(f.red, c.red, 1e-3) << c.fill << ": red " << f.red << ", expected " << c.red;
        EXPECT_NEAR(f.green, c.green, 1e-3)
            << c.fill << ": green " << f.green << ", expected " << c.green;
        EXPECT_NEAR(f.blue, c.blue, 1e-3)
            << c.fill << ": blue " << f.blue << ", expected " << c.blue;
    }
}

// A builder gives up each path it built and builds the next from nothing.
TEST(AnchorBuilderReuse, TakesEachPathAndStartsTheNextAfresh) {
    AnchorBuilder b;
    ASSERT_TRUE(parsePathData(QString("M0 0 C1 1 2 1 3 0 L3 3 Z M9 9 L8 8"), b, nullptr));
    const std::vector<Subpath> first = b.take();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].anchors.size(), 3u);
    EXPECT_TRUE(first[0].closed);
    EXPECT_FALSE(first[1].closed);
    EXPECT_TRUE(b.subpaths().empty());
    ASSERT_TRUE(parsePathData(QString("M5 5 L6 6"), b, nullptr));
    const std::vector<Subpath> second = b.take();
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(second[0].anchors.size(), 2u);
    EXPECT_EQ(second[0].anchors[0].p, QPointF(5, 5));
    EXPECT_FALSE(second[0].closed);
}

}  // namespace
}  // namespace easel
