/*
 * Writes the PDF/X-4 marks into a qpdf document: an output intent that embeds a CMYK profile's
 * bytes as an ICC stream, and matching entries in the Info dictionary and an XMP metadata packet.
 * addOutputIntent and markPdfX4 are independent calls on the same QPDF, and each replaces its own
 * catalog key (/OutputIntents, /Metadata), so a second call leaves only the last. markPdfX4 reads
 * the clock once and uses that time for every date in both Info and XMP. The producer it keeps in
 * Info is the one it writes into XMP, so the two agree.
 */
#include "pdf_x.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <qpdf/QPDFObjectHandle.hh>

#include <string>

namespace easel {

namespace {

// Every text value goes through qpdf's Unicode string, which takes UTF-8, so titles and profile
// descriptions outside ASCII keep their characters.
QPDFObjectHandle text(const QString& s) {
    return QPDFObjectHandle::newUnicodeString(s.toStdString());
}

// A date as the Info dictionary takes it: D:YYYYMMDDHHmmSS+HH'mm'.
std::string infoDate(const QDateTime& t) {
    // The offset in whole minutes, signed: at UTC+05:30 it is 330, giving +05'30'; at UTC−03:00 it
    // is −180, giving -03'00'. The sign is taken before abs, so a zone west of UTC keeps its
    // minus, and UTC itself gives +00'00'.
    const int offset = t.offsetFromUtc() / 60;
    const QChar sign = offset < 0 ? '-' : '+';
    return QString("D:%1%2%3'%4'")
        .arg(t.toString("yyyyMMddHHmmss"))
        .arg(sign)
        .arg(std::abs(offset) / 60, 2, 10, QChar('0'))
        .arg(std::abs(offset) % 60, 2, 10, QChar('0'))
        .toStdString();
}

QString xmpDate(const QDateTime& t) {
    // Re-expressing the time at its own fixed offset makes the ISO string end in that explicit
    // offset.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
}

QString xmp(const QString& title, const QString& producer, const QDateTime& now) {
    // A fresh random UUID on each call serves as both DocumentID and InstanceID, so two exports of
    // the same document get different ids.
    const QString uuid = "uuid:" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString date = xmpDate(now);
    QString titleLine;
    // With no title the dc:title element is left out entirely, as markPdfX4 then removes /Title
    // from Info.
    if (!title.isEmpty())
        titleLine = QString(
                        "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li>"
                        "</rdf:Alt></dc:title>\n")
                        .arg(title.toHtmlEscaped());
    // %1 takes the already escaped title line, %2 the one date used for all three XMP dates, %3
    // the escaped producer and %4 the UUID. The multi-argument arg substitutes all of them in one
    // pass, so a % sequence inside the title or producer is not replaced again.
    return QString(
               "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "  <rdf:Description rdf:about=\"\"\n"
               "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
               "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
               "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
               "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
               "    xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\">\n"
               "   <dc:format>application/pdf</dc:format>\n"
               "%1"
               "   <xmp:CreateDate>%2</xmp:CreateDate>\n"
               "   <xmp:ModifyDate>%2</xmp:ModifyDate>\n"
               "   <xmp:MetadataDate>%2</xmp:MetadataDate>\n"
               "   <xmp:CreatorTool>Easel</xmp:CreatorTool>\n"
               "   <pdf:Producer>%3</pdf:Producer>\n"
               "   <pdf:Trapped>False</pdf:Trapped>\n"
               "   <xmpMM:DocumentID>%4</xmpMM:DocumentID>\n"
               "   <xmpMM:InstanceID>%4</xmpMM:InstanceID>\n"
               "   <xmpMM:VersionID>1</xmpMM:VersionID>\n"
               "   <xmpMM:RenditionClass>default</xmpMM:RenditionClass>\n"
               "   <pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>\n"
               "  </rdf:Description>\n"
               " </rdf:RDF>\n"
               "</x:xmpmeta>\n"
               "<?xpacket end=\"w\"?>\n")
        .arg(titleLine, date, producer.toHtmlEscaped(), uuid);
}

}  // namespace

// Wraps the profile's raw bytes in an ICC stream and that stream in a GTS_PDFX OutputIntent
// dictionary, which becomes the sole element of the catalog's /OutputIntents and replaces any
// array already there.
void addOutputIntent(QPDF& pdf, const CmykProfile& profile) {
    const QByteArray& bytes = profile.bytes();
    QPDFObjectHandle icc =
        QPDFObjectHandle::newStream(&pdf, std::string(bytes.constData(), size_t(bytes.size())));
    // /N is the ICC stream's component count, four for CMYK.
    icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(4));
    QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFX"));
    // Not a registered printing condition, so "Custom", and the embedded profile says it all.
    intent.replaceKey("/OutputConditionIdentifier", text(QStringLiteral("Custom")));
    // The profile's own description names the condition in both human-readable entries.
    intent.replaceKey("/OutputCondition", text(profile.description()));
    intent.replaceKey("/Info", text(profile.description()));
    intent.replaceKey("/RegistryName", text(QStringLiteral("http://www.color.org")));
    intent.replaceKey("/DestOutputProfile", icc);
    // The intent dictionary is made indirect; the array holding it sits directly in the catalog.
    pdf.getRoot().replaceKey("/OutputIntents",
                             QPDFObjectHandle::newArray({pdf.makeIndirectObject(intent)}));
}

void markPdfX4(QPDF& pdf, const QString& title) {
    const QDateTime now = QDateTime::currentDateTime();
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    // A missing or non-dictionary /Info is replaced by a new indirect dictionary, so the writes
    // below always have a target.
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    // An existing string /Producer is kept; otherwise it becomes "Easel". The same value is passed
    // to xmp so Info and XMP agree.
    const QString producer = info.getKey("/Producer").isString()
                                 ? QString::fromStdString(info.getKey("/Producer").getUTF8Value())
                                 : QStringLiteral("Easel");
    info.replaceKey("/Producer", text(producer));
    info.replaceKey("/Creator", text(QStringLiteral("Easel")));
    if (title.isEmpty())
        info.removeKey("/Title");
    else
        info.replaceKey("/Title", text(title));
    // Both dates are set to now, matching the three XMP dates built from the same `now`; an
    // earlier creation date is not kept.
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(infoDate(now)));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(infoDate(now)));
    info.replaceKey("/Trapped", QPDFObjectHandle::newName("/False"));
    info.replaceKey("/GTS_PDFXVersion", text(QStringLiteral("PDF/X-4")));

    // The packet is stored as UTF-8 and replaces any /Metadata the catalog already had.
    QPDFObjectHandle metadata =
        QPDFObjectHandle::newStream(&pdf, xmp(title, producer, now).toUtf8().toStdString());
    metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    pdf.getRoot().replaceKey("/Metadata", metadata);
}

}  // namespace easel
