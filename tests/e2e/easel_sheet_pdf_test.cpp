// A sheet of many labels as a print-and-cut RIP reads its PDF: every copy's cut line in the
// CutContour spot colour, and the marks and slug line in the registration colour that prints
// on every plate.

#include <gtest/gtest.h>

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>
#include <string>

#include "easel_program.h"

namespace tessaly::e2e {
namespace {

constexpr char kLabel[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    width="340pt" height="140pt" viewBox="0 0 340 140">
  <rect id="paper" x="10" y="10" width="200" height="60" fill="#20a040"/>
</svg>
)svg";

class EaselSheetPdf : public EaselProgram {};

TEST_F(EaselSheetPdf, EveryCutLineIsSpotColourAndMarksPrintOnEveryPlate) {
    writeFile("label.svg", kLabel);
    const EaselRun r =
        run({"--batch", path("label.svg"), "--select", "paper", "--top", "70pt", "--bottom", "50pt",
             "--cut-line", "--bleed", "2mm", "--sheet", "A4", "--output", path("s.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    int count = 0;
    for (const QByteArray& line : r.lines())
        if (QJsonDocument::fromJson(line).object().contains("sheet"))
            count = QJsonDocument::fromJson(line).object()["sheet"].toObject()["count"].toInt();
    ASSERT_GT(count, 1);

    QPDF pdf;
    pdf.processFile(path("s.pdf").toStdString().c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    std::string content;
    Pl_String sink("contents", nullptr, content);
    pages.front().pipeContents(&sink);

    // The cut lines: one stroke a copy, between the spot colour's selection and the group's end.
    QPDFObjectHandle spaces = pages.front().getAttribute("/Resources", false).getKey("/ColorSpace");
    std::string cutSpace, registration;
    for (const std::string& key : spaces.getKeys()) {
        QPDFObjectHandle s = spaces.getKey(key);
        if (s.isArray() && s.getArrayNItems() > 1 && s.getArrayItem(1).isName()) {
            if (s.getArrayItem(1).getName() == "/CutContour")
                cutSpace = key;
            if (s.getArrayItem(1).getName() == "/All")
                registration = key;
        }
    }
    ASSERT_FALSE(cutSpace.empty());
    ASSERT_FALSE(registration.empty());
    const size_t cutFrom = content.find(cutSpace + " CS");
    ASSERT_NE(cutFrom, std::string::npos);
    const size_t cutTo = content.find("EMC", cutFrom);
    int strokes = 0;
    std::istringstream cut(content.substr(cutFrom, cutTo - cutFrom));
    for (std::string t; cut >> t;)
        strokes += t == "S";
    EXPECT_EQ(strokes, count);

    // The marks and slug: filled in full tint of "All", after the cut lines.
    const size_t marks = content.find(registration + " cs 1 scn", cutTo);
    ASSERT_NE(marks, std::string::npos) << content.substr(cutTo, 400);
    std::istringstream filled(content.substr(marks));
    int fills = 0;
    for (std::string t; filled >> t;)
        fills += t == "f";
    EXPECT_EQ(fills, 4 + 1);  // four squares, and the slug's glyphs as one compound path
}

}  // namespace
}  // namespace tessaly::e2e
