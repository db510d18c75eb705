/*
 * Produces the one-page print PDF in two passes. QPdfWriter draws everything except the cut and
 * registration paths on a page rounded up to whole points. qpdf then reopens those bytes, shifts
 * the drawing onto a page of exactly the requested area, appends hand-written content streams for
 * the cut line and the marks with their resources, sets the boxes and, when asked, converts to
 * CMYK and marks PDF/X-4. makePdf is the path both public entry points take: it gathers the paths,
 * hides them for Qt's pass, and builds their content from the document with the same corner that
 * finish puts at the page's origin. Failures reach the caller only as a message in the error
 * string.
 */
#include "print_pdf.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "cmyk_convert.h"
#include "cmyk_profile.h"
#include "gang_sheet.h"
#include "label_print.h"
#include "pdf_number.h"
#include "pdf_x.h"
#include "renderer.h"
#include "whole_file.h"

namespace easel {

namespace {

// Qt's device units per inch: fine enough that nothing Qt rounds to its device shows.
constexpr int kResolution = kPdfResolution;

// Resource names of the cut line's own, apart from the names Qt gives (/Im1, /GState2, ...).
constexpr char kCutColourSpace[] = "/EaselCutContour";
constexpr char kCutOverprint[] = "/EaselCutOverprint";
constexpr char kCutGroup[] = "/EaselCutLayer";
constexpr char kRegistrationColourSpace[] = "/EaselRegistration";

// Every number written into content or boxes goes through pdfNumber, so it has at most five
// decimals and no trailing zeros, e.g. 12.5 rather than 12.50000.
std::string number(double v) {
    return pdfNumber(v);
}

// A PDF rectangle array [llx lly urx ury]; Rect{0, 0, 612, 792} gives [0 0 612 792].
std::string rectangle(const Rect& r) {
    return "[" + number(r.x0) + " " + number(r.y0) + " " + number(r.x1) + " " + number(r.y1) + "]";
}

// Writes a path as PDF path operators, moved so that `origin` is the page's corner.
class PdfPathSink : public PathSink {
public:
    // The sink appends to the caller's string through a reference, so that string must outlive it.
    PdfPathSink(const QPointF& origin, std::string& out) : origin_(origin), out_(out) {}

    void moveTo(const QPointF& p) override { out_ += point(p) + " m\n"; }
    void lineTo(const QPointF& p) override { out_ += point(p) + " l\n"; }
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override {
        out_ += point(c1) + " " + point(c2) + " " + point(p) + " c\n";
    }
    void closePath() override { out_ += "h\n"; }

private:
    // Only a translation, since document points (y up) are already PDF units: a point at (origin.x
    // + 10, origin.y + 20) is written as "10 20".
    std::string point(const QPointF& p) const {
        return number(p.x() - origin_.x()) + " " + number(p.y() - origin_.y());
    }

    QPointF origin_;
    std::string& out_;
};

// The stroked paths of the visible layers named CutContour, in paint order; with `filled`,
// the filled ones of the layers named `name` too.
std::vector<ArtId> cutPaths(const Document& document, const QString& name = print::kCutLayerName,
                            bool filled = false) {
    std::vector<ArtId> paths;
    for (const Layer& layer : document.layers()) {
        // Hidden layers and layers of any other name are skipped; every visible layer with the
        // matching name contributes, in layer order.
        if (!layer.visible || layer.name != name)
            continue;
        // The walk's callback returns true only for a visible group; recorded paths, hidden art
        // and everything else return false.
        auto take = [&](const Art& a) {
            if (a.hidden)
                return false;
            // Compound paths count as one path. A stroke needs both a stroke paint and a positive
            // width, so a zero-width path is taken only when `filled` is set and it has a fill.
            const bool path = a.type == ArtType::Path || a.type == ArtType::CompoundPath;
            if (path && ((a.style.strokePaint && a.style.strokeWidth > 0) ||
                         (filled && a.style.fillPaint))) {
                paths.push_back(a.id);
                return false;
            }
            return a.type == ArtType::Group;
        };
        document.walkFrom(layer.group, take);
    }
    return paths;
}

// The cut line's content: each path stroked in full tint of the spot colour, overprinting,
// in the optional content group. Each keeps its own width, caps and joins.
std::string cutLineContent(const Document& document, const std::vector<ArtId>& paths,
                           const QPointF& origin) {
    // Opens marked content tied to the optional content group, saves the graphics state, turns on
    // overprint and sets the stroking colour to the spot at tint 1; the closing Q and EMC undo
    // these in reverse order.
    std::string out = std::string("/OC ") + kCutGroup + " BDC\nq\n" + kCutOverprint + " gs\n" +
                      kCutColourSpace + " CS 1 SCN\n";
    for (ArtId id : paths) {
        const Art& a = *document.art(id);
        // Cap and join are written as their enum's integer value. A miter limit under 1, including
        // an unset 0, is written as 4.
        out += number(a.style.strokeWidth) + " w " + std::to_string(int(a.style.lineCap)) + " J " +
               std::to_string(int(a.style.lineJoin)) + " j " +
               number(a.style.miterLimit >= 1 ? a.style.miterLimit : 4) + " M\n";
        // Each path gets its own sink over the same string, translated by the same origin as the
        // page.
        PdfPathSink sink(origin, out);
        document.emitOutline(id, sink);
        // Cut paths are only stroked; a fill on a cut path is never painted here.
        out += "S\n";
    }
    return out + "Q\nEMC\n";
}

// The marks' content: each path filled and stroked as drawn, in full tint of the
// registration colour, which prints on every plate.
std::string registrationContent(const Document& document, const std::vector<ArtId>& paths,
                                const QPointF& origin) {
    // Both the fill colour (cs/scn) and the stroke colour (CS/SCN) are set to the registration
    // separation once, so every mark paints in it however it is painted.
    std::string out = std::string("q\n") + kRegistrationColourSpace + " cs 1 scn " +
                      kRegistrationColourSpace + " CS 1 SCN\n";
    for (ArtId id : paths) {
        const Art& a = *document.art(id);
        PdfPathSink sink(origin, out);
        document.emitOutline(id, sink);
        // Width, cap and join are written only for a stroking mark; a fill-only mark leaves them
        // as they are.
        const bool stroke = a.style.strokePaint && a.style.strokeWidth > 0;
        if (stroke)
            out += number(a.style.strokeWidth) + " w " + std::to_string(int(a.style.lineCap)) +
                   " J " + std::to_string(int(a.style.lineJoin)) + " j\n";
        // Fill and stroke give B, fill only gives f, and no fill gives S; evenOdd picks the
        // starred forms. A filled mark with a zero-width stroke is therefore only filled.
        out += a.style.fillPaint ? (stroke ? (a.style.evenOdd ? "B*\n" : "B\n")
                                           : (a.style.evenOdd ? "f*\n" : "f\n"))
                                 : "S\n";
    }
    return out + "Q\n";
}

// Qt's picture of everything but the cut line, on a page of whole points at least as large as
// `area`, drawn at scale 1 with the area's top left corner at the page's.
std::optional<QByteArray> drawnByQt(const Document& document, const Rect& area,
                                    const QString& title, BentOutlines* outlines) {
    // Qt writes into memory. The page is the area rounded up to whole points, at least 1 point
    // each way: an area 100.25 × 50 gives a 101 × 50 page, and the extra falls at the right and
    // bottom for finish to cut away.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setCreator(QStringLiteral("Easel"));
    pdf.setTitle(title);
    pdf.setResolution(kResolution);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPageSize(QPageSize(
        QSizeF(std::max(1.0, std::ceil(area.width())), std::max(1.0, std::ceil(area.height()))),
        QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&pdf))
        return std::nullopt;
    const double scale = kResolution / 72.0;
    // Maps document points (y up) to Qt's device units (y down): scaled by 1200/72 and flipped,
    // with the area's top left corner (x0, y1) at the device origin. The point (x0 + 72, y1 − 72)
    // lands at (1200, 1200), one inch right and one inch down.
    painter.setTransform(QTransform(scale, 0, 0, -scale, -area.x0 * scale, area.y1 * scale));
    renderDocument(document, painter, outlines);
    // Ending the painter finishes the PDF into `bytes` before they are returned.
    painter.end();
    return bytes;
}

// The dictionary `key` of `resources`, made when missing.
QPDFObjectHandle subdictionary(QPDFObjectHandle resources, const std::string& key) {
    // A missing key and a key of the wrong type are both replaced by a new empty dictionary. The
    // handle returned is the one placed in `resources`, so keys added through it land on the page.
    QPDFObjectHandle d = resources.getKey(key);
    if (!d.isDictionary()) {
        d = QPDFObjectHandle::newDictionary();
        resources.replaceKey(key, d);
    }
    return d;
}

// Adds the resources cutLineContent names: the CutContour separation, the overprint state and the
// optional content group. It also sets the catalog's /OCProperties to list that one group,
// switched on, which replaces any /OCProperties already there.
void addCutLineResources(QPDF& pdf, QPDFPageObjectHelper& page) {
    // A 100% magenta alternate, so that a RIP without the spot still shows where it cuts.
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
    }
    subdictionary(resources, "/ColorSpace")
        .replaceKey(kCutColourSpace, QPDFObjectHandle::parse(
                                         "[/Separation /CutContour /DeviceCMYK << /FunctionType "
                                         "2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>]"));
    // OP and op turn on overprint for stroking and filling, so the cut line does not knock out the
    // ink beneath it.
    subdictionary(resources, "/ExtGState")
        .replaceKey(kCutOverprint,
                    QPDFObjectHandle::parse("<< /Type /ExtGState /OP true /op true /OPM 1 >>"));
    // The group is indirect because both the page's /Properties and the catalog's /OCProperties
    // refer to the same object.
    QPDFObjectHandle group =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /OCG /Name (CutContour) >>"));
    subdictionary(resources, "/Properties").replaceKey(kCutGroup, group);
    QPDFObjectHandle groups = QPDFObjectHandle::newArray();
    groups.appendItem(group);
    QPDFObjectHandle properties = QPDFObjectHandle::newDictionary();
    properties.replaceKey("/OCGs", groups);
    QPDFObjectHandle shown = QPDFObjectHandle::newDictionary();
    shown.replaceKey("/Name", QPDFObjectHandle::newString("Layers"));
    // /Order and /ON each get their own copy of the array, both holding the same indirect group.
    shown.replaceKey("/Order", groups.shallowCopy());
    shown.replaceKey("/ON", groups.shallowCopy());
    properties.replaceKey("/D", shown);
    pdf.getRoot().replaceKey("/OCProperties", properties);
}

// Follows the same pattern as the cut line: a separation named All, with a full four-colour
// alternate, under the name registrationContent uses.
void addRegistrationResources(QPDFPageObjectHelper& page) {
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
    }
    subdictionary(resources, "/ColorSpace")
        .replaceKey(kRegistrationColourSpace,
                    QPDFObjectHandle::parse("[/Separation /All /DeviceCMYK << /FunctionType 2 "
                                            "/Domain [0 1] /C0 [0 0 0 0] /C1 [1 1 1 1] /N 1 >>]"));
}

// Makes Qt's page exactly `area`: moves its drawing, which starts at the top left corner of
// Qt's larger page, onto the exact one; sets the boxes; adds the cut line.
QByteArray finish(const QByteArray& drawn, const Rect& area, const std::optional<PrintBoxes>& boxes,
                  const std::string& cutLine, const std::string& marks, const CmykProfile* cmyk,
                  bool pdfx, const QString& title) {
    QPDF pdf;
    // Warnings are silenced, but a parse failure still throws, and makePdf turns that into an
    // error message.
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("Qt's drawing", drawn.constData(), static_cast<size_t>(drawn.size()));
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // Qt's output must be exactly one page; anything else is an error rather than a page silently
    // dropped.
    if (pages.size() != 1)
        throw std::runtime_error("Qt's drawing has no single page");
    QPDFPageObjectHelper& page = pages.front();
    const QPDFObjectHandle::Rectangle qt = page.getMediaBox().getArrayAsRectangle();
    // Qt's drawing starts at its page's top, so lowering it by Qt's top minus the area's height
    // aligns the two top edges. An area 100.25 tall on Qt's 0..101 page gives dy = −0.75.
    const double dx = -qt.llx, dy = area.height() - qt.ury;
    // The prepended and appended streams wrap Qt's content in q … cm … Q, so the shift applies to
    // it alone. The cut line and marks come after Q and are written in the exact page's own
    // coordinates. The leading newline keeps Q apart from Qt's last operator.
    page.addPageContents(
        QPDFObjectHandle::newStream(&pdf, "q 1 0 0 1 " + number(dx) + " " + number(dy) + " cm\n"),
        true);
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\n" + cutLine + marks), false);
    // Resources are added only for content that was written, so a file with no cut line carries no
    // spot colour and no optional content.
    if (!cutLine.empty())
        addCutLineResources(pdf, page);
    if (!marks.empty())
        addRegistrationResources(page);

    QPDFObjectHandle dict = page.getObjectHandle();
    // Qt's boxes are dropped. The media box becomes the exact area at origin 0, and trim and bleed
    // are set only when boxes are given.
    for (const char* key : {"/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"})
        dict.removeKey(key);
    const Rect media{0, 0, area.width(), area.height()};
    dict.replaceKey("/MediaBox", QPDFObjectHandle::parse(rectangle(media)));
    if (boxes) {
        const Rect t = boxes->trim;
        const double b = boxes->bleed;
        // Moves a document rectangle onto the page (origin at the area's lower left) and clips it
        // to the media box: a trim spanning x 10..110, in an area that starts at x 5 and is 100
        // wide, gives 5..100.
        auto onPage = [&](const Rect& r) {
            return Rect{std::max(r.x0 - area.x0, 0.0), std::max(r.y0 - area.y0, 0.0),
                        std::min(r.x1 - area.x0, media.x1), std::min(r.y1 - area.y0, media.y1)};
        };
        dict.replaceKey("/TrimBox", QPDFObjectHandle::parse(rectangle(onPage(t))));
        // The trim grown by the bleed on every side, clipped the same way; with bleed 0 it equals
        // the trim box.
        dict.replaceKey("/BleedBox", QPDFObjectHandle::parse(rectangle(
                                         onPage(Rect{t.x0 - b, t.y0 - b, t.x1 + b, t.y1 + b}))));
    }

    // Conversion runs on the finished page, cut line and marks included, before the output intent
    // and PDF/X marks are added.
    if (cmyk) {
        convertToCmyk(pdf, *cmyk);
        addOutputIntent(pdf, *cmyk);
    }
    if (pdfx)
        markPdfX4(pdf, title);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Optional content needs 1.5; PDF/X-4 is 1.6 (and allows no later).
    if (pdfx)
        writer.forcePDFVersion("1.6");
    else
        writer.setMinimumPDFVersion("1.5");
    // A deterministic /ID derived from the content, so the same input gives the same ID. The dates
    // and UUID that markPdfX4 writes still differ from run to run.
    writer.setDeterministicID(true);
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    // The buffer's size is narrowed to int for QByteArray.
    return QByteArray(reinterpret_cast<const char*>(out->getBuffer()),
                      static_cast<int>(out->getSize()));
}

std::optional<QByteArray> makePdf(const Document& document, const Rect& area,
                                  const std::optional<PrintBoxes>& boxes, const QString& title,
                                  const PrintColour& colour, QString* error,
                                  BentOutlines* outlines) {
    std::optional<CmykProfile> profile;
    // Either flag loads the profile, and finish converts to CMYK whenever it has one, so pdfx
    // alone also converts.
    if (colour.cmyk || colour.pdfx) {
        profile = CmykProfile::load(colour.profile, error);
        if (!profile)
            return std::nullopt;
    }
    const std::vector<ArtId> cut = cutPaths(document);
    const std::vector<ArtId> marks = cutPaths(document, print::kRegistrationLayerName, true);
    std::optional<QByteArray> drawn;
    // With nothing to write by hand, Qt draws the document as it is. Otherwise Qt draws `rest`, a
    // Document made from the state with every cut and mark path hidden, so none is drawn twice;
    // their own content is built from `document`.
    if (cut.empty() && marks.empty()) {
        drawn = drawnByQt(document, area, title, outlines);
    } else {
        Document rest(document.state());
        for (const std::vector<ArtId>* paths : {&cut, &marks})
            for (ArtId id : *paths)
                rest.art(id)->hidden = true;
        drawn = drawnByQt(rest, area, title, outlines);
    }
    if (!drawn) {
        *error = QStringLiteral("the PDF could not be started");
        return std::nullopt;
    }
    // Both hand-written contents use the area's lower left corner as origin, the same corner
    // finish puts at the page's origin.
    const std::string cutLine =
        cut.empty() ? std::string() : cutLineContent(document, cut, QPointF(area.x0, area.y0));
    // registrationContent and finish run inside the try, and any std::exception they throw becomes
    // the error message.
    try {
        const std::string registration =
            marks.empty() ? std::string()
                          : registrationContent(document, marks, QPointF(area.x0, area.y0));
        return finish(*drawn, area, boxes, cutLine, registration, profile ? &*profile : nullptr,
                      colour.pdfx, title);
    } catch (const std::exception& e) {
        *error = QString("the PDF could not be finished: %1").arg(e.what());
        return std::nullopt;
    }
}

}  // namespace

// With positive bleed, the page is the bleed box whatever `area` is: trim 0..100 with bleed 9
// gives −9..109. Otherwise the area is united with the trim box.
Rect printPage(const Rect& area, const PrintBoxes& boxes) {
    const Rect& t = boxes.trim;
    const double b = boxes.bleed;
    if (b > 0)
        return Rect{t.x0 - b, t.y0 - b, t.x1 + b, t.y1 + b};
    Rect page = area;
    bool empty = false;
    unite(page, empty, t);
    return page;
}

std::optional<QByteArray> printPdf(const Document& document, const Rect& area,
                                   const std::optional<PrintBoxes>& boxes, QString* error,
                                   const PrintColour& colour) {
    // The in-memory PDF gets no title and no bent outlines.
    return makePdf(document, area, boxes, QString(), colour, error, nullptr);
}

bool writePdfFile(const Document& document, const Rect& area, const QString& path, QString* error,
                  const std::optional<PrintBoxes>& boxes, const PrintColour& colour,
                  BentOutlines* outlines) {
    // The file's complete base name becomes the title: /jobs/cup.label.pdf gives cup.label. It
    // goes into Qt's metadata and, with PDF/X, into Info and XMP.
    QString why;
    const std::optional<QByteArray> bytes =
        makePdf(document, area, boxes, QFileInfo(path).completeBaseName(), colour, &why, outlines);
    if (!bytes) {
        // `error` may be null here; when it is not, makePdf's message is prefixed with the path.
        if (error)
            *error = QString("%1: cannot write: %2").arg(path, why);
        return false;
    }
    return writeWholeFile(path, *bytes, error);
}

}  // namespace easel
