// The fingerprint of an envelope's bent art: the writer signs each envelope while it writes
// it, and that must be what the reader works out from the file, for files written now and
// for files written before.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "case_name.h"
#include "fixture.h"
#include "read_document.h"
#include "svg.h"
#include "svg_common.h"
#include "svg_fingerprint.h"

namespace easel {
namespace {

using fixture::named;

// A file as an earlier Easel, or another editor, wrote it: numbers in every form path data
// allows, paint both as attributes and in style="", a linked picture, nested groups.
constexpr char kOlderFile[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:easel="urn:quillmoor:easel">
  <g easel:envelope="0 50" id="L">
    <path d="M1.005 2e1L-.5 +3 1e L5.e2 7Z" fill="#F00 " stroke-width="0.3"
        style="stroke: Blue; opacity:.5; font-size:3"/>
    <g transform="matrix(1 0 0 1 2.5 -3)" display="none">
      <image x="1" y="2" width="3" height="4" xlink:href=" pic.png "/>
    </g>
    <defs easel:contents="true"><rect width="1" height="1"/></defs>
    <easel:mesh columns="1" rows="1" points="0 0"/>
  </g>
</svg>)svg";

TEST(SvgFingerprint, FilesWrittenBeforeKeepTheirFingerprint) {
    const QStringList prints = svg::envelopeFingerprints(kOlderFile);
    ASSERT_EQ(prints.size(), 1);
    EXPECT_EQ(prints[0].toStdString(), "8aceeb46d1c108d1");
}

// Each number the old pattern matched, in order, against what the scanner finds.
TEST(SvgFingerprint, NumbersAreFoundAsThePatternFindsThem) {
    static const QRegularExpression pattern("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?");
    const QStringList texts = {"",
                               "M1.005 2e1L-.5 +3 1e L5.e2 7Z",
                               "matrix(1 0 0 1 2.5 -3)",
                               "+-3",
                               "1.2.3",
                               "..5",
                               "5e+",
                               "5E-07x",
                               "-",
                               ".",
                               "e5",
                               "--.5e",
                               "1e+5e5",
                               "a1b22c.333d",
                               QString::fromUtf8("\u0661\u0662 7"),
                               "0.1,-.2",
                               "12345678901234567890",
                               "   +.5E+"};
    for (const QString& text : texts) {
        QStringList expected, found;
        auto m = pattern.globalMatch(text);
        while (m.hasNext())
            expected << m.next().captured();
        svg::forEachNumber(QStringView(text), [&](qsizetype at, qsizetype length) {
            found << text.mid(static_cast<int>(at), static_cast<int>(length));
        });
        EXPECT_EQ(found, expected) << "in '" << text.toStdString() << "'";
    }
}

// A picture and a gradient bend as pictures with clip paths, text as outlines, and an
// envelope may hold another.
Document labelled(const QString& body, bool nested) {
    Document doc = fixture::readDocument(
        QString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
                "viewBox=\"0 0 100 100\">%1</svg>")
            .arg(body)
            .toUtf8(),
        {}, nullptr, "label.svg");
    ArtId envelope = kNoArt;
    EXPECT_EQ(fixture::envelopeAllArt(doc, &envelope), plugin::host::kNoError);
    Mesh& mesh = doc.art(doc.art(envelope)->meshArt)->mesh;
    mesh.vertex(1, 1).p += QPointF(12, 3);  // a real bend
    if (nested) {
        doc.art(envelope)->selected = true;
        ArtId outer = kNoArt;
        EXPECT_EQ(doc.makeEnvelope(0, 50, &outer), plugin::host::kNoError);
    }
    return doc;
}

// Every envelope the writer signs, in the order of their start tags, against what the
// reader works out from the file; and the file reads back as the envelopes it holds.
struct WrittenCase {
    const char* name;
    const char* body;
    bool nested;
};

class SvgFingerprintWritten : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(SvgFingerprintWritten, IsWhatTheReaderWorksOut) {
    const Document doc = labelled(GetParam().body, GetParam().nested);
    const QByteArray written = writeSvg(doc, {});
    QStringList signed_;
    static const QRegularExpression bent("easel:bent=\"([0-9a-f]{16})\"");
    auto m = bent.globalMatch(QString::fromUtf8(written));
    while (m.hasNext())
        signed_ << m.next().captured(1);
    // A nested envelope is written twice: bent inside the outer one, and in its contents.
    EXPECT_EQ(signed_.size(), written.count(" easel:envelope=\""));
    EXPECT_EQ(signed_.size(), GetParam().nested ? 3 : 1);
    EXPECT_EQ(signed_, svg::envelopeFingerprints(written)) << written.left(3000).toStdString();

    QStringList warnings;
    const Document back = fixture::readDocument(written, {}, &warnings, "label.svg");
    for (const QString& w : warnings)
        EXPECT_FALSE(w.contains("another editor")) << w.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Labels, SvgFingerprintWritten,
    ::testing::Values(
        WrittenCase{"Shapes",
                    "<rect width=\"50\" height=\"20\" fill=\"#f00\" stroke=\"#00f\"/>"
                    "<circle cx=\"70\" cy=\"30\" r=\"9\" style=\"fill:green;opacity:.5\"/>",
                    false},
        WrittenCase{"PicturesAndText",
                    "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#c00\"/>"
                    "<stop offset=\"1\" stop-color=\"#00c\"/></linearGradient>"
                    "<rect width=\"50\" height=\"20\" fill=\"url(#g)\"/>"
                    "<image x=\"60\" y=\"10\" width=\"20\" height=\"20\" href=\"missing.png\"/>"
                    "<text x=\"5\" y=\"60\" font-size=\"12\">Label</text>"
                    "<g opacity=\"0.5\"><path d=\"M0 80h90\" stroke=\"#000\"/></g>",
                    false},
        WrittenCase{"Nested",
                    "<rect width=\"50\" height=\"20\" fill=\"#f00\"/>"
                    "<image x=\"60\" y=\"10\" width=\"20\" height=\"20\" href=\"missing.png\"/>",
                    true}),
    [](const ::testing::TestParamInfo<WrittenCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace easel
