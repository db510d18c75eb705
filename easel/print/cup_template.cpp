/*
 * Turns a cup's measurements into a flat template. templateArtboard checks the measurements and
 * sizes an artboard from the cone's slant height and fitted circumference. cupTemplate builds a
 * document around the artboard it is given, so it is meant to take the rectangle returned by the
 * first call.
 */
#include "cup_template.h"

#include <cmath>

#include "label_print.h"
#include "print_length.h"

namespace easel::print {

std::optional<Rect> templateArtboard(const CupMeasurements& cup, QString* error) {
    auto fail = [&](const QString& why) {
        *error = why;
        return std::nullopt;
    };
    // The negated comparisons also reject NaN, and isfinite rejects infinities.
    if (!(cup.top > 0) || !(cup.bottom > 0) || !std::isfinite(cup.top) ||
        !std::isfinite(cup.bottom))
        return fail("the cup's top and bottom diameters must be greater than zero");
    if (!(cup.height > 0) || !std::isfinite(cup.height))
        return fail("the cup's height must be greater than zero");
    // The artboard's height is the slant height along the cup's side, not the vertical height that
    // was measured.
    const double slant = plugin::slantHeightFor(cup.height, cup.top, cup.bottom);
    plugin::ConeCheck check;
    plugin::checkCone(0, slant, {cup.top, cup.bottom, cup.alignment}, check);
    // The gap must leave some width. A gap of 0 gives the full circumference, and a gap equal to
    // it or longer fails; a circumference of 600 with a gap of 20 gives an artboard 580 wide.
    if (!(cup.gap >= 0) || !(cup.gap < check.circumference))
        return fail(QString("the gap must be shorter than the fitted circumference, %1")
                        .arg(describeLength(check.circumference, cup.rulerUnits)));
    return Rect{0, 0, check.circumference - cup.gap, slant};
}

Document cupTemplate(const CupMeasurements& cup, const Rect& artboard) {
    Document doc;
    doc.setRulerUnits(cup.rulerUnits);
    doc.addArtboard(QStringLiteral("Template"), artboard);
    doc.setActiveArtboard(0);
    // Guides exist only with positive bleed; without it the document holds the Artwork layer
    // alone.
    if (cup.bleed > 0) {
        // The trim (the artboard's edge, where the cut line will run once bent) and the bleed
        // around it, in a locked, non-printing layer: a job on the artboard leaves it out and
        // pictures do not show it.
        const LayerId guides = doc.addLayer(QStringLiteral("Bleed Guides"));
        auto guide = [&](const QString& name, double grow, const plugin::host::Color& colour) {
            Art outline;
            outline.type = ArtType::Path;
            outline.name = name;
            outline.closed = true;
            // Corners counterclockwise from the lower left, grown on every side. Each anchor's
            // handles sit on its point, so the edges are straight.
            for (const QPointF& p : {QPointF(artboard.x0 - grow, artboard.y0 - grow),
                                     QPointF(artboard.x1 + grow, artboard.y0 - grow),
                                     QPointF(artboard.x1 + grow, artboard.y1 + grow),
                                     QPointF(artboard.x0 - grow, artboard.y1 + grow)})
                outline.anchors.push_back(Anchor{p, p, p, true});
            outline.style.strokePaint = true;
            outline.style.stroke = colour;
            outline.style.strokeWidth = 0.5;
            doc.addArt(doc.layer(guides)->group, outline);
        };
        guide(QStringLiteral("Trim"), 0, {plugin::host::ColorKind::Rgb, 0.6, 0.6, 0.6});
        guide(QStringLiteral("Bleed"), cup.bleed, {plugin::host::ColorKind::Rgb, 0, 0.68, 0.94});
        doc.layer(guides)->editable = false;
        doc.layer(guides)->printed = false;
    }
    doc.addLayer(QStringLiteral("Artwork"));
    return doc;
}

}  // namespace easel::print
