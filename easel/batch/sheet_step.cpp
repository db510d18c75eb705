/*
 * Lays copies of a committed label onto a gang sheet and writes that sheet as the output.
 * writeSheet needs the cone the label was laid onto, resolves spacing, bleed, cut lines and marks
 * from the batch options, and lets layOutSheet place the copies. It refuses a sheet that holds
 * none, or fewer than --copies asks for. Only after the sheet document is written does it report,
 * with one line through `say` and one JSON object inserted above the last line of the caller's
 * answer. The helpers format lengths for messages and build the slug text and the sheet's JSON.
 */
#include "sheet_step.h"

#include <QDate>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

#include "gang_sheet.h"
#include "label_print.h"
#include "print_length.h"
#include "print_steps.h"
#include "sheet_options.h"

namespace easel {

namespace {

// The paths of the last cut line prepareForPrint added.
std::vector<ArtId> lastCutLine(const Document& document) {
    // Every layer is checked and each match overwrites the previous one, so the last layer with
    // the cut layer's name wins; with no such layer the list stays empty.
    std::vector<ArtId> paths;
    for (const Layer& layer : document.layers())
        if (layer.name == print::kCutLayerName)
            paths = document.art(layer.group)->members;
    return paths;
}

// Shows a length in the ruler unit with one decimal, but points and pixels are shown in
// millimetres instead: 72 pt becomes 72 / (72 / 25.4) = "25.4 mm".
QString shortLength(double points, int16_t units) {
    QString unit = print::rulerUnitShortName(units);
    double per = print::pointsPerRulerUnit(units);
    if (unit == QLatin1String("pt") || unit == QLatin1String("px")) {
        unit = QStringLiteral("mm");
        per = 72 / 25.4;
    }
    return QString::number(points / per, 'f', 1) + " " + unit;
}

// Builds a line like "label.svg  |  cup top 80.0 mm, bottom 60.0 mm  |  12 copies  |  " followed
// by today's ISO date; the height part appears only for a positive vertical height, and a single
// copy reads "1 copy".
QString slugLine(const BatchOptions& options, const print::LabelCone& cone, int copies,
                 int16_t units) {
    const plugin::ConeParams& p = cone.record.params;
    QString cup = QString("top %1, bottom %2")
                      .arg(shortLength(p.diameterTop, units), shortLength(p.diameterBottom, units));
    if (cone.figures.verticalHeight > 0)
        cup += ", height " + shortLength(cone.figures.verticalHeight, units);
    return QString("%1  |  cup %2  |  %3 %4  |  %5")
        .arg(QFileInfo(options.input).fileName(), cup)
        .arg(copies)
        .arg(copies == 1 ? "copy" : "copies")
        .arg(QDate::currentDate().toString(Qt::ISODate));
}

Rect boxOf(const print::Polygon& polygon) {
    // Starts from an inverted box so the first point sets every side; an empty polygon leaves it
    // inverted, with x0 above x1.
    Rect r{1e300, 1e300, -1e300, -1e300};
    for (const QPointF& p : polygon)
        r = Rect{std::min(r.x0, p.x()), std::min(r.y0, p.y()), std::max(r.x1, p.x()),
                 std::max(r.y1, p.y())};
    return r;
}

QJsonObject sheetJson(const print::GangSheet& sheet, const QString& size, double use,
                      int16_t units) {
    const print::SheetLayout& l = sheet.layout;
    // The centre of each copy's trim box, from the sheet's top left corner, y down.
    const Rect trim = plugin::sectorBounds(sheet.cone.place);
    const QPointF centre((trim.x0 + trim.x1) / 2, (trim.y0 + trim.y1) / 2);
    QJsonArray copies;
    for (const print::SheetCopy& c : l.copies) {
        // The mapped y counts up from the sheet's bottom edge, so it is taken from the height to
        // count down from the top; a turned copy is reported as rotation 180.
        const QPointF at = print::copyTransform(sheet.outlineBox, c).map(centre);
        copies.append(QJsonObject{{"x", print::lengthJson(at.x(), units)},
                                  {"y", print::lengthJson(l.height - at.y(), units)},
                                  {"rotation", c.turned ? 180 : 0}});
    }
    const char* marks = sheet.marks == print::SheetMarks::Registration ? "registration"
                        : sheet.marks == print::SheetMarks::Crop       ? "crop"
                                                                       : "none";
    return QJsonObject{
        {"sheet", QJsonObject{{"size", size},
                              {"width", print::lengthJson(l.width, units)},
                              {"height", print::lengthJson(l.height, units)},
                              {"orientation", l.landscape ? "landscape" : "portrait"},
                              {"pattern", l.pattern},
                              {"count", static_cast<int>(l.copies.size())},
                              {"use", std::round(use * 10) / 10},
                              {"spacing", print::lengthJson(sheet.spacing, units)},
                              {"marks", marks},
                              {"copies", copies}}}};
}

// Says what the sheet holds, and puts its JSON line above the last line of `json` (the
// application's answer).
void report(const print::GangSheet& sheet, const QString& size, const QString& sheetName,
            double use, int16_t units, const std::function<void(const QString&)>& say,
            QByteArray* json) {
    const int count = static_cast<int>(sheet.layout.copies.size());
    say(QString("the sheet %1 holds %2 %3, laid %4 in %5, using %6% of it")
            .arg(sheetName)
            .arg(count)
            .arg(count == 1 ? "label" : "labels")
            .arg(sheet.layout.landscape ? "landscape" : "portrait", sheet.layout.pattern)
            .arg(use, 0, 'f', 1));
    const QByteArray line =
        QJsonDocument(sheetJson(sheet, size, use, units)).toJson(QJsonDocument::Compact);
    // Searching back from the second-last byte skips the answer's trailing newline, so `last` is
    // where its final line starts: for "a\nb\n" the newline at 1 is found and the sheet line goes
    // in at 2. With no earlier newline it goes in at the front.
    const int last = json->lastIndexOf('\n', json->size() - 2) + 1;
    json->insert(last, line + '\n');
}

}  // namespace

int writeSheet(const Document& document, ArtId label, const BatchOptions& options,
               const std::function<void(const QString&)>& say, QByteArray* json, QString* why) {
    // Each failure is said with "; nothing written" added and also kept in `why`; the returned
    // exit code tells its kind.
    auto fail = [&](int code, const QString& message) {
        say(message + "; nothing written");
        *why = message;
        return code;
    };
    const SheetOptions& o = options.sheet;
    const int16_t units = document.rulerUnits();
    const std::optional<print::LabelCone> cone = print::labelCone(document, label);
    // The trim outline is rebuilt from the cone, so nothing can be laid out without it.
    if (!cone)
        return fail(kExitNotCommitted,
                    "the label does not say which cone it was laid onto, so no sheet of it can "
                    "be laid out");
    QString error;
    const std::optional<double> spacing = sheetSpacing(o, units, &error);
    if (!spacing)
        return fail(kExitUsage, error);

    print::GangSheet sheet;
    sheet.cone = *cone;
    sheet.spacing = *spacing;
    sheet.art = print::topLevelArt(document, label);
    if (options.cutLine)
        sheet.cutLines = lastCutLine(document);
    if (!options.bleed.isEmpty())
        sheet.bleed = print::parseLength(options.bleed)->points(units);
    // An explicit registration or crop wins. With no --marks, a cut line brings registration
    // marks. "none", or no --marks without a cut line, gives no marks.
    sheet.marks = o.marks == QLatin1String("registration") ? print::SheetMarks::Registration
                  : o.marks == QLatin1String("crop")       ? print::SheetMarks::Crop
                  : o.marks.isEmpty() && options.cutLine   ? print::SheetMarks::Registration
                                                           : print::SheetMarks::None;
    // The outline includes the bleed, so copies are fitted and spaced by their bleed edges, and
    // its box is what copyTransform places.
    const print::Polygon outline =
        print::flattenOutline(plugin::sectorOutline(cone->place, sheet.bleed));
    sheet.outlineBox = boxOf(outline);
    // A copies value of 0 asks the layout to fill the sheet; a larger request is compared below
    // with what fit.
    sheet.layout = print::layOutSheet(outline, o.sheet.width, o.sheet.height,
                                      print::sheetRules(sheet.marks, sheet.spacing), o.copies);
    const int fit = static_cast<int>(sheet.layout.copies.size());
    // A size typed as W x H already says its measures.
    const QString sheetName = o.sheet.name.contains(QLatin1String(" x "))
                                  ? o.sheet.name
                                  : QString("%1 (%2 x %3)")
                                        .arg(o.sheet.name, shortLength(o.sheet.width, units),
                                             shortLength(o.sheet.height, units));
    // The message gives the label's size, says whether bleed was counted, and mentions the
    // registration marks when they take room, so the user can tell what to shrink.
    if (fit == 0)
        return fail(kExitUsage,
                    QString("the label, %1 x %2%3, does not fit on the sheet %4 inside its "
                            "5 mm margin%5")
                        .arg(shortLength(sheet.outlineBox.width(), units),
                             shortLength(sheet.outlineBox.height(), units),
                             sheet.bleed > 0 ? " with its bleed" : "", sheetName,
                             sheet.marks == print::SheetMarks::Registration
                                 ? " and clear of the registration marks"
                                 : ""));
    // A request above what fits is refused rather than written short: --copies 12 where 9 fit
    // gives "--copies 12: only 9 labels fit on the sheet ...".
    if (o.copies > fit)
        return fail(kExitUsage, QString("--copies %1: only %2 labels fit on the sheet %3")
                                    .arg(o.copies)
                                    .arg(fit)
                                    .arg(sheetName));
    const int count = static_cast<int>(sheet.layout.copies.size());
    sheet.slug = slugLine(options, *cone, count, units);

    // Use compares the trim outlines, without bleed, with the whole sheet: 10 copies of 5000 pt²
    // on an 842 x 1191 pt sheet give 100 * 10 * 5000 / 1002822 ≈ 5.0%.
    const double trimArea =
        print::polygonArea(print::flattenOutline(plugin::sectorOutline(cone->place, 0), 0.01));
    const double use = 100 * count * trimArea / (sheet.layout.width * sheet.layout.height);
    const Document sheetDocument = print::gangSheetDocument(document, sheet);
    const Rect page{0, 0, sheet.layout.width, sheet.layout.height};
    // The whole sheet is the page. Only a successful write leads on to the report, so a failed one
    // adds no JSON line.
    if (!writeOutput(sheetDocument, *formatOf(options.output), options.output, page, options.dpi,
                     options.background, &error, std::nullopt, printColour(options)))
        return fail(kExitOutput, error);

    report(sheet, o.sheet.name, sheetName, use, units, say, json);
    return kExitCommitted;
}

}  // namespace easel
