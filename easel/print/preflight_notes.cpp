// The notes of preflight: what became of text, colour and art that cannot bend as vectors.

#include <QJsonArray>
#include <QXmlStreamReader>

#include "preflight.h"
#include "renderer.h"

namespace easel {

namespace {

// Enough of a source to find its first characters and fonts: live text is short, and a long
// source would only cost time to read to its end.
constexpr int kMaxSourceRead = 1 << 20;

// The name that goes into the JSON "art" fields and the pictures list, so that these are never
// empty.
QString nameOf(const Art& art) {
    return art.name.isEmpty() ? QStringLiteral("(unnamed)") : art.name;
}

// Text is checked first, since text art is reported as text whatever its type; Raster and Placed
// both read as "picture", and any other type as "element".
const char* kindOf(const Art& art) {
    if (art.text)
        return "text";
    switch (art.type) {
        case ArtType::Path:
            return "path";
        case ArtType::CompoundPath:
            return "compound path";
        case ArtType::Group:
            return "group";
        case ArtType::Raster:
        case ArtType::Placed:
            return "picture";
        default:
            return "element";
    }
}

// Art as a person finds it in the drawing: by its name, or unnamed inside the nearest art
// that has one.
QString describe(const Document& document, const Art& art) {
    // A named piece is quoted by its own name. An unnamed one gets its kind and the nearest named
    // ancestor, for example: an unnamed path in "Logo". Ancestors without a parent and envelopes
    // are passed over.
    if (!art.name.isEmpty())
        return QStringLiteral("\"%1\"").arg(art.name);
    QString out = QStringLiteral("an unnamed %1").arg(kindOf(art));
    for (const Art* a = document.art(art.parent); a; a = document.art(a->parent))
        if (!a->name.isEmpty() && a->parent != kNoArt && a->type != ArtType::Envelope)
            return out + QStringLiteral(" in \"%1\"").arg(a->name);
    return out;
}

// One style="" declaration's value, or empty.
QString declared(const QXmlStreamAttributes& attrs, const QString& property) {
    // A style="" declaration wins over the presentation attribute of the same name. For example,
    // style="fill:red; filter:url(#f)" gives "url(#f)" for "filter". A part with no colon, or one
    // that starts with a colon, is skipped.
    const QString style = attrs.value(QLatin1String("style")).toString();
    for (const QString& part : style.split(';')) {
        const int colon = part.indexOf(':');
        if (colon > 0 && part.left(colon).trimmed() == property)
            return part.mid(colon + 1).trimmed();
    }
    return attrs.value(property).toString().trimmed();
}

// An empty value or "none" means the property is not applied.
bool paints(const QString& value) {
    return !value.isEmpty() && value != QLatin1String("none");
}

// What makes kept art kept, as its source says: the root element's filter, mask or markers,
// text along a path, a pattern it is painted with; empty when none of these is plain.
QString keptBecause(const Art& art) {
    // Only the root element's own attributes are read. The checks run in a fixed order and the
    // first that matches wins. textPath is searched for anywhere in the source, and a pattern only
    // in the art's defs.
    QXmlStreamReader xml(art.source.left(kMaxSourceRead));
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    // Source with no start element gives empty, which visit words as plain "art librsvg draws".
    if (!xml.isStartElement())
        return QString();
    const QXmlStreamAttributes attrs = xml.attributes();
    const QString element = QStringLiteral("<%1>").arg(xml.name());
    if (paints(declared(attrs, "filter")))
        return element + " with a filter";
    if (paints(declared(attrs, "mask")))
        return element + " with a mask";
    if (paints(declared(attrs, "marker")) || paints(declared(attrs, "marker-start")) ||
        paints(declared(attrs, "marker-mid")) || paints(declared(attrs, "marker-end")))
        return element + " with markers";
    if (art.source.contains(QLatin1String("textPath")))
        return element + " with text on a path";
    if (art.defs.contains(QLatin1String("<pattern")))
        return element + " painted with a pattern";
    return element;
}

bool hasGradient(const Art& art) {
    return art.paints.fill.kind != Gradient::None || art.paints.stroke.kind != Gradient::None;
}

// What the walk over a label finds.
struct Found {
    std::vector<PreflightFinding> text;
    std::vector<PreflightFinding> asPictures;
    // pictures and described grow together in addPicture, so the same index names the same art in
    // both.
    QStringList pictures;   // every picture in the file: images and art bent as a picture
    QStringList described;  // the same as a person finds them
};

void noteText(const Document& document, const Art& art, Found& found) {
    const TextSummary summary = summarizeText(art.source);
    const QString fonts = summary.fonts.isEmpty()
                              ? QStringLiteral("the default font")
                              : QStringLiteral("font \"%1\"").arg(summary.fonts.join("\", \""));
    // Unnamed text gets no id part, so its message holds only the text and fonts.
    const QString id = art.name.isEmpty() ? QString() : describe(document, art) + ", ";
    found.text.push_back(
        {PreflightFinding::Note,
         QString("the text \"%1\" (%2%3) is outlined: it prints as shapes, not as live text")
             .arg(summary.text, id, fonts),
         QJsonObject{{"kind", "outlined-text"},
                     {"art", nameOf(art)},
                     {"text", summary.text},
                     {"fonts", QJsonArray::fromStringList(summary.fonts)}}});
}

void addPicture(const Document& document, const Art& art, Found& found) {
    found.pictures << nameOf(art);
    found.described << describe(document, art);
}

// Art bent as a picture is also added to the pictures list, so the CMYK note counts it among the
// pictures converted.
void noteAsPicture(const Document& document, const Art& art, const QString& what, Found& found) {
    addPicture(document, art, found);
    found.asPictures.push_back(
        {PreflightFinding::Note,
         QString("%1 (%2) is bent as a picture, not as vectors").arg(describe(document, art), what),
         QJsonObject{{"kind", "picture"}, {"art", nameOf(art)}, {"what", what}}});
}

void visit(const Document& document, ArtId id, Found& found) {
    const Art* art = document.art(id);
    // Hidden art is skipped together with everything inside it.
    if (!art || art->hidden)
        return;
    // The branches are tried in order and each one returns, so text never reaches the kept-art or
    // gradient checks, and the members of text, kept art and pictures are not walked.
    if (art->text) {
        noteText(document, *art, found);
        // Glyphs painted with a gradient bend as one picture of the text.
        for (ArtId m : art->members)
            if (const Art* glyphs = document.art(m);
                glyphs && !glyphs->hidden && hasGradient(*glyphs)) {
                noteAsPicture(document, *art, "text painted with a gradient", found);
                // A text gets at most one picture note, however many of its glyph members use a
                // gradient.
                break;
            }
        return;
    }
    if (art->type == kKeptArt) {
        const QString because = keptBecause(*art);
        noteAsPicture(document, *art,
                      because.isEmpty() ? QStringLiteral("art librsvg draws")
                                        : because + ", which librsvg draws",
                      found);
        return;
    }
    // A raster or placed picture gets no note of its own; it only appears in the colour note's
    // list.
    if (art->type == ArtType::Raster || art->type == ArtType::Placed) {
        addPicture(document, *art, found);
        return;
    }
    // Clipping paths are left out even when they carry a gradient.
    if ((art->type == ArtType::Path || art->type == ArtType::CompoundPath) && !art->clipping &&
        hasGradient(*art)) {
        noteAsPicture(document, *art, "painted with a gradient", found);
        return;
    }
    // An envelope's contents are not among its members, so they are walked separately, before its
    // members.
    if (art->type == ArtType::Envelope)
        visit(document, art->contents, found);
    for (ArtId m : art->members)
        visit(document, m, found);
}

// The message names pictures the way a person finds them, while the JSON lists their bare names.
PreflightFinding colourNote(const PreflightColour& colour, const Found& found) {
    const QStringList& pictures = found.pictures;
    QString message =
        QString("RGB colours are converted to CMYK through the profile \"%1\"").arg(colour.profile);
    if (!pictures.isEmpty())
        message += QString(", and so are the pictures %1").arg(found.described.join(", "));
    return {PreflightFinding::Note, message,
            QJsonObject{{"kind", "colour"},
                        {"profile", colour.profile},
                        {"pictures", QJsonArray::fromStringList(pictures)}}};
}

}  // namespace

TextSummary summarizeText(const QString& source, int length) {
    TextSummary out;
    QString text;
    QXmlStreamReader xml(source.left(kMaxSourceRead));
    // A read error ends the loop, which keeps the fonts and text gathered before the fault.
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isStartElement()) {
            QString families = declared(xml.attributes(), "font-family");
            // Quotes are stripped, but the whole family list stays one entry: "'Open Sans', serif"
            // becomes "Open Sans, serif". Duplicates are dropped only when the whole string
            // matches.
            families.remove('"').remove('\'');
            if (!families.isEmpty() && !out.fonts.contains(families))
                out.fonts << families;
        } else if (xml.isCharacters() && text.size() <= length) {
            text += xml.text();
        }
    }
    text = text.simplified();
    // With length 24 and 30 characters after collapsing, the result is the first 24 characters,
    // trimmed, followed by "...".
    out.text = text.size() > length ? text.left(length).trimmed() + "..." : text;
    return out;
}

std::vector<PreflightFinding> preflightNotes(const Document& document, ArtId envelope,
                                             const PreflightColour& colour) {
    const Art* e = document.art(envelope);
    // A missing id or art that is not an envelope gives no notes.
    if (!e || e->type != ArtType::Envelope)
        return {};
    Found found;
    visit(document, e->contents, found);
    // The notes come in a fixed order: outlined texts, then the colour note when the output is
    // CMYK, then the art bent as pictures.
    std::vector<PreflightFinding> out = std::move(found.text);
    if (colour.cmyk)
        out.push_back(colourNote(colour, found));
    for (PreflightFinding& f : found.asPictures)
        out.push_back(std::move(f));
    return out;
}

}  // namespace easel
