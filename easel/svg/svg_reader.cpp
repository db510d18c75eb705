/*
 * Turns the parsed XML tree of an SVG file into the document's art. read parses the bytes, gathers
 * the style sheets and cascades them, records ids and font faces, rejects a file whose <use>
 * expansion would pass kMaxElements, and only then builds art from the root. readElement handles
 * each element in the same order: skip it or fail on depth, compute its style and transform, make
 * it as art kept for librsvg or as Easel's own, then give a group made for it its opacity, blend
 * and clip before attaching it to its container. readSvg and readSvgFile wrap all of this, turning
 * a thrown ReadError or std::exception into one error string and prefixing each warning with the
 * file name.
 */
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "blend_mode.h"
#include "bounded_read.h"
#include "svg.h"
#include "svg_limits.h"
#include "svg_reader_impl.h"

namespace easel::svg::input {

namespace {

// Tests the conditional attributes of a <switch> child. Any requiredExtensions, requiredFormats or
// requiredFonts fails it. A requiredFeatures entry naming Script, Animation or Cursor fails it.
// systemLanguage passes only if some comma-separated entry starts with "en": "fr, en-GB" passes
// and "de" fails. An element with none of these passes.
bool passesConditions(const Node& node) {
    if (node.has("requiredExtensions") || node.has("requiredFormats") || node.has("requiredFonts"))
        return false;
    if (node.has("requiredFeatures")) {
        // Features of SVG 1.1 other than the dynamic ones.
        for (const QString& f : node.attr("requiredFeatures").split(' ', Qt::SkipEmptyParts))
            if (f.contains("Script") || f.contains("Animation") || f.contains("Cursor"))
                return false;
    }
    // The result of systemLanguage is returned directly, so the checks above must come before it.
    if (node.has("systemLanguage")) {
        bool any = false;
        for (const QString& lang : node.attr("systemLanguage").split(',', Qt::SkipEmptyParts))
            any = any || lang.trimmed().startsWith("en");
        return any;
    }
    return true;
}

}  // namespace

void Reader::warn(const Node& node, const QString& message) {
    const QString line =
        node.line > 0 ? QString("line %1: %2").arg(node.line).arg(message) : message;
    // One warning per kind of problem, with the first place it shows.
    for (const QString& w : warnings_)
        if (w.section(": ", 1) == message || w == message)
            return;
    warnings_ << line;
}

// Recurses depth-first over the whole tree. Its depth is bounded by the kMaxNesting check that
// parseXml makes on the way in.
void Reader::index(const Node& node) {
    const QString id = node.attr("id");
    if (!id.isEmpty())
        ids_.emplace(id, &node);  // the first of an id wins
    for (const auto& c : node.children)
        index(*c);
}

// The name prefers inkscape:label and falls back to the id. The art is locked only when
// sodipodi:insensitive is exactly "true".
void Reader::common(const Node& node, Art& art) const {
    art.name = node.attr(kInkscapeNs, "label");
    if (art.name.isEmpty())
        art.name = node.attr("id");
    art.note = node.attr(kEaselNs, "note");
    art.hidden = hidden(node);
    art.locked = node.attr(kSodipodiNs, "insensitive") == "true";
}

ArtId Reader::newGroup(const Node& node) {
    Art g;
    g.type = ArtType::Group;
    common(node, g);
    return create(g);
}

// The new group has none of the element's name, note or flags, and it is not yet attached. The
// caller attaches it where the art would have gone.
ArtId Reader::wrapInGroup(ArtId art) {
    Art g;
    g.type = ArtType::Group;
    const ArtId group = create(g);
    doc_.attach(art, group);
    return group;
}

// Only SVG elements render here, plus Easel's own mesh. Inkscape and other foreign namespaces
// never do. The listed SVG elements are definitions, metadata or text parts, and none of them is
// read as an element of its own.
bool Reader::renders(const Node& node) {
    if (node.ns == kEaselNs)
        return node.name == "mesh";
    if (node.ns == kInkscapeNs)
        return false;
    if (node.ns != kSvgNs)
        return false;
    static const QSet<QString> skipped = {"defs",          "style",          "title",
                                          "desc",          "metadata",       "symbol",
                                          "clipPath",      "mask",           "marker",
                                          "pattern",       "linearGradient", "radialGradient",
                                          "filter",        "script",         "font",
                                          "font-face",     "cursor",         "view",
                                          "stop",          "hatch",          "solidcolor",
                                          "meshgradient",  "animate",        "animateTransform",
                                          "animateMotion", "animateColor",   "set",
                                          "mpath",         "color-profile",  "glyph",
                                          "missing-glyph", "hkern",          "vkern",
                                          "tref",          "flowRegion",     "flowPara",
                                          "flowSpan",      "flowDiv",        "tspan",
                                          "textPath"};
    return !skipped.contains(node.name);
}

// Children are read in document order, so each one is attached after, and drawn over, the one
// before.
void Reader::readChildren(const Node& parent, const Context& ctx, ArtId container) {
    for (const auto& child : parent.children)
        readElement(*child, ctx, container);
}

namespace {

bool isShape(const Node& node) {
    return node.is("path") || node.is("rect") || node.is("circle") || node.is("ellipse") ||
           node.is("line") || node.is("polyline") || node.is("polygon");
}

bool isTextual(const Node& node) {
    return node.is("text") || node.is("flowRoot");
}

bool isEaselMesh(const Node& node) {
    return node.ns == kEaselNs && node.name == "mesh";
}

// The elements Easel makes art of itself, when nothing about them needs librsvg.
bool isKnownKind(const Node& node) {
    return isShape(node) || isTextual(node) || node.is("g") || node.is("a") || node.is("use") ||
           node.is("image") || node.is("svg") || node.is("switch") || isEaselMesh(node);
}

}  // namespace

// Whether the element is drawn by librsvg from its own source and bent as a picture: masks,
// filters, clips in the box's units or holding text, paints other than gradients, markers.
bool Reader::needsLibrsvg(const Node& node, const Style& style) const {
    // Any mask or filter other than "none" sends the element to librsvg.
    const QString mask = node.prop("mask"), filter = node.prop("filter");
    if ((!mask.isEmpty() && mask != "none") || (!filter.isEmpty() && filter != "none"))
        return true;
    // Only a clip-path that resolves to a node is checked. Bounding-box units, or a <text>, a
    // <use> or a nested clip-path inside the clip, make it librsvg's.
    if (const Node* clipNode = byId(node.prop("clip-path"))) {
        if (clipNode->attr("clipPathUnits") == "objectBoundingBox")
            return true;
        for (const auto& c : clipNode->children)
            if (c->is("text") || c->is("use") || c->has("clip-path"))
                return true;
    }
    auto paintServer = [&](const Paint& p) {
        if (p.kind != Paint::Server)
            return false;
        // Assumes a Server paint's ref is an id that index() recorded.
        const Node* server = ids_.at(p.ref);
        return !(server->is("linearGradient") || server->is("radialGradient"));
    };
    const bool shape = isShape(node);
    if ((shape || isTextual(node)) && (paintServer(style.fill) || paintServer(style.stroke)))
        return true;
    // Markers send only path, line, polyline and polygon to librsvg. Markers on rect, circle and
    // ellipse do not.
    return shape && style.markers && !node.is("rect") && !node.is("circle") && !node.is("ellipse");
}

namespace {

// Whether paint-order (inherited) has the stroke painted before the fill.
bool strokeBeforeFill(const Node& node) {
    // Walks up from the node to the first paint-order that is declared and is not "inherit". For
    // example, "stroke fill" or "stroke" gives true, while "fill stroke markers" or "normal" gives
    // false because stroke is missing or comes later. With no such declaration anywhere, the
    // result is false.
    for (const Node* n = &node; n; n = n->parent) {
        const auto it = n->decl.find(QLatin1String("paint-order"));
        if (it == n->decl.end() || it->second.trimmed() == "inherit")
            continue;
        const QStringList order = it->second.simplified().split(' ');
        const int stroke = order.indexOf("stroke"), fill = order.indexOf("fill");
        return stroke >= 0 && (fill < 0 || stroke < fill);
    }
    return false;
}

}  // namespace

// A shape whose stroke is painted before its fill: two arts, the stroke alone under the fill
// alone, in a group of their own (*isGroup) that fades as one.
ArtId Reader::makeStrokeFirstShape(const Node& node, const Context& inner, bool* isGroup) {
    // Each half keeps opacity 1, because the group made here carries the element's opacity:
    // readElement sets it on any group whose *isGroup is set.
    Style under = inner.style, over = inner.style;
    under.fill = Paint{};
    over.stroke = Paint{};
    under.opacity = over.opacity = 1;
    const ArtId stroke = makeShape(node, under, inner.ctm);
    const ArtId fill = makeShape(node, over, inner.ctm);
    // If either half makes no art, the other is returned alone and *isGroup stays false.
    if (stroke == kNoArt || fill == kNoArt)
        return stroke == kNoArt ? fill : stroke;
    // The stroke is attached first and the fill after it, so the fill lies over the stroke.
    const ArtId group = wrapInGroup(stroke);
    doc_.attach(fill, group);
    *isGroup = true;
    return group;
}

// A shape's art. Its opacity goes into its paints' unless fill and stroke overlap, where the shape
// fades as one, in a group of its own (*isGroup).
ArtId Reader::makeFadingShape(const Node& node, const Context& inner, bool* isGroup) {
    if (inner.style.fill.kind != Paint::None && inner.style.stroke.kind != Paint::None &&
        strokeBeforeFill(node))
        return makeStrokeFirstShape(node, inner, isGroup);
    // If both paints are drawn and the opacity is below 1, folding the opacity into each paint
    // would let the stroke show through the fill where they overlap, so a group fades them
    // together instead.
    const bool both = inner.style.fill.kind != Paint::None &&
                      inner.style.stroke.kind != Paint::None && inner.style.opacity < 1;
    Style own = inner.style;
    // Otherwise the opacity is multiplied into the paints. For example, opacity 0.5 with
    // fill-opacity 0.8 gives a fill-opacity of 0.4 and an opacity of 1.
    if (!both) {
        own.fillOpacity *= own.opacity;
        own.strokeOpacity *= own.opacity;
        own.opacity = 1;
    }
    const ArtId made = makeShape(node, own, inner.ctm);
    if (made == kNoArt || !both)
        return made;
    *isGroup = true;
    return wrapInGroup(made);
}

// A picture's art; it fades as a layer of its own (*isGroup).
ArtId Reader::makeFadingImage(const Node& node, const Context& inner, bool* isGroup) {
    const ArtId made = makeImage(node, inner.ctm);
    if (made == kNoArt)
        return made;
    // Visibility is applied by hiding the picture's own art, not its group.
    if (!inner.style.visible)
        doc_.art(made)->hidden = true;
    if (inner.style.opacity >= 1)
        return made;
    *isGroup = true;
    return wrapInGroup(made);
}

// The art of an element of a kind Easel draws itself; *isGroup says whether it is a group made for
// the element, which takes its opacity and its clip.
ArtId Reader::makeOwn(const Node& node, const Context& inner, bool* isGroup) {
    ArtId made = kNoArt;
    *isGroup = false;
    // The envelope test must come before the plain <g> case, or an envelope group would be read as
    // an ordinary one.
    if (node.is("g") && node.attrs.hasAttribute(kEaselNs, "envelope")) {
        made = makeEnvelope(node, inner);
    } else if (node.is("g") || node.is("a")) {
        made = newGroup(node);
        *isGroup = true;
        readChildren(node, inner, made);
    } else if (node.is("switch")) {
        made = newGroup(node);
        *isGroup = true;
        // Only the first SVG child that renders and passes its conditions is read. The rest are
        // ignored, and a switch with no such child stays an empty group.
        for (const auto& c : node.children) {
            if (c->ns == kSvgNs && renders(*c) && passesConditions(*c)) {
                readElement(*c, inner, made);
                break;
            }
        }
    } else if (node.is("svg")) {
        // A nested <svg> takes x and y as lengths, and its width and height as percentages of the
        // root viewport, with a missing value counting as 100%.
        made = readViewport(node, node, inner, lengthAttr(node, "x"), lengthAttr(node, "y"),
                            viewportLength(node.attr("width"), true),
                            viewportLength(node.attr("height"), false));
        *isGroup = made != kNoArt;
    } else if (node.is("use")) {
        made = readUse(node, inner);
        *isGroup = made != kNoArt;
    } else if (node.is("image")) {
        made = makeFadingImage(node, inner, isGroup);
    } else if (isTextual(node)) {
        // Text always counts as a group made for the element.
        made = makeText(node, inner);
        *isGroup = true;
    } else if (isEaselMesh(node)) {
        made = makeMesh(node, inner.ctm);
    } else {
        made = makeFadingShape(node, inner, isGroup);
    }
    return made;
}

// The art clipped by the element's clip-path, in a clipping group (the art's own, if it is a group
// made for the element; a text's group stays as it is).
ArtId Reader::clipByProperty(const Node& node, ArtId made, bool isGroup, const QTransform& ctm) {
    const QString reference = node.prop("clip-path");
    // Kept art is returned as it is, because librsvg draws its clip from the element's source.
    if (doc_.art(made)->type == kKeptArt)
        return made;
    if (byId(reference)) {
        const ArtId clipArt = makeClipPath(node, reference, ctm);
        if (clipArt == kNoArt)
            return made;
        // A text's group is wrapped rather than clipped itself. The clip art goes in at position
        // 0, under the clipped art.
        const ArtId group = !isGroup || doc_.art(made)->text ? wrapInGroup(made) : made;
        doc_.art(group)->clipped = true;
        doc_.attach(clipArt, group, 0);
        return group;
    }
    if (!reference.isEmpty() && reference != "none")
        warn(node,
             QString("clip-path=\"%1\" refers to no clipPath; drawn unclipped").arg(reference));
    return made;
}

// mix-blend-mode and isolation: the art is drawn as a layer that mixes with what lies below
// it, or in which its members mix only with each other.
ArtId Reader::blendByProperty(const Node& node, ArtId made, bool isGroup) {
    const QString mode = node.prop("mix-blend-mode").trimmed().toLower();
    const bool isolate = node.prop("isolation").trimmed().toLower() == "isolate";
    bool blends = !mode.isEmpty() && mode != "normal";
    // A mode that cannot be drawn is dropped with a warning. The warning says whether the name is
    // a blend mode that is not drawn or no blend mode at all.
    if (blends && !compositionMode(mode)) {
        warn(node, isBlendMode(mode)
                       ? QString("mix-blend-mode \"%1\" is not drawn; the art is drawn unblended")
                             .arg(mode)
                       : QString("mix-blend-mode \"%1\" is no blend mode; ignored").arg(mode));
        blends = false;
    }
    if (!blends && !isolate)
        return made;
    // The art is wrapped unless it is already a group made for the element. isolated follows the
    // isolation property whether or not the art blends.
    if (!isGroup || doc_.art(made)->type != ArtType::Group)
        made = wrapInGroup(made);
    Art* group = doc_.art(made);
    if (blends)
        group->blend = mode;
    group->isolated = isolate;
    return made;
}

void Reader::readElement(const Node& node, const Context& ctx, ArtId container) {
    // This check comes before renders(), which also skips these elements, so that the warning is
    // given.
    if (node.ns == kSvgNs && (node.name.startsWith("animate") || node.name == "set")) {
        warn(node, "animation is not played; the drawing shows its first moment");
        return;
    }
    if (!renders(node))
        return;
    // The counted depth grows with each <use> expansion as well as with XML nesting, so a chain of
    // references fails here too.
    if (ctx.depth > kMaxNesting)  // reached through <use>, which repeats nesting
        fail(node, QString("elements are nested more than %1 deep").arg(kMaxNesting));
    Context inner = ctx;
    inner.depth = ctx.depth + 1;
    inner.style = computeStyle(node, ctx.style);
    // The element's transform applies first and the parent's after it, matching the row-vector
    // order used in parseTransform.
    if (node.has("transform"))
        inner.ctm = parseTransform(node, node.attr("transform")) * ctx.ctm;

    ArtId made = kNoArt;
    bool isGroup = false;
    // Anything that needs librsvg is kept, whatever its kind, and with no warning of its own.
    // Unknown kinds are kept with a warning.
    if (needsLibrsvg(node, inner.style))
        made = makeKept(node, inner, QString());
    else if (!isKnownKind(node))
        made =
            makeKept(node, inner,
                     QString("<%1> is kept as it is and drawn as librsvg draws it").arg(node.name));
    else
        made = makeOwn(node, inner, &isGroup);
    if (made == kNoArt)
        return;
    Art* art = doc_.art(made);
    // The opacity goes only on a group made for the element. Other art has already folded its
    // opacity into its paints or its wrapper.
    if (isGroup && art->type == ArtType::Group && inner.style.opacity < 1)
        art->opacity = inner.style.opacity;
    // The blend comes before the clip, so when both wrap, the clipping group holds the blending
    // one.
    made = blendByProperty(node, made, isGroup);
    made = clipByProperty(node, made, isGroup, inner.ctm);
    doc_.attach(made, container);
}

DocumentState Reader::read(const QByteArray& data) {
    const std::unique_ptr<Node> root = parseXml(data);
    StyleSheet sheet;
    // Style sheets are collected from the whole tree before the cascade uses them. index() runs
    // after the cascade, so clip and paint lookups see nodes whose styles are already set.
    collectStyleSheets(*root, sheet);
    StyleSheet::Session session;
    cascade(*root, sheet, session);
    index(*root);
    collectFontFaces(*root);
    std::map<const Node*, qint64> sizes;
    std::set<const Node*> open;
    // sizes and open are working state for expandedSize. The check runs before any art is made, so
    // a file whose references multiply too far fails before building anything.
    if (expandedSize(*root, sizes, open) > kMaxElements)
        throw ReadError{QString("the file would make more than %1 elements once its <use> "
                                "references are expanded, more than Easel takes")
                            .arg(kMaxElements),
                        0};
    readRoot(*root);
    return doc_.releaseState();
}

}  // namespace easel::svg::input

namespace easel {

using svg::kMaxFileBytes;
using svg::input::Reader;
using svg::input::ReadError;

// The document is assigned only when reading succeeds. Warnings and the fonts it could not find
// are filled in only when their pointers are given.
bool readSvg(const QByteArray& data, const QString& fileName, const QString& baseDir,
             Document* document, QString* error, QStringList* warnings, QStringList* missingFonts) {
    try {
        Reader reader(baseDir, QDir(baseDir).absoluteFilePath(fileName));
        DocumentState state = reader.read(data);
        *document = Document(std::move(state));
        if (missingFonts)
            *missingFonts = reader.missingFonts();
        if (warnings) {
            warnings->clear();
            for (const QString& w : reader.warnings()) {
                // "line N: text" becomes "file:N: text", as errors are named.
                static const QRegularExpression line("^line (\\d+): ");
                const auto m = line.match(w);
                *warnings << (m.hasMatch()
                                  ? QString("%1:%2: %3")
                                        .arg(fileName, m.captured(1), w.mid(m.capturedLength()))
                                  : QString("%1: %2").arg(fileName, w));
            }
        }
        return true;
    } catch (const ReadError& e) {
        // A ReadError with a line gives "file:line: message", and one without gives "file:
        // message". Any other std::exception is reported by its what() text.
        if (error) {
            *error = e.line > 0 ? QString("%1:%2: %3").arg(fileName).arg(e.line).arg(e.message)
                                : QString("%1: %2").arg(fileName, e.message);
        }
    } catch (const std::exception& e) {
        if (error)
            *error = QString("%1: %2").arg(fileName, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool readSvgFile(const QString& path, Document* document, QString* error, QStringList* warnings,
                 QStringList* missingFonts) {
    QByteArray data;
    QString why;
    // Any status other than Read fails with "cannot open" and the reason readRegularFile gave, and
    // it reads at most kMaxFileBytes. Relative references in the file resolve against the file's
    // absolute directory.
    if (readRegularFile(path, kMaxFileBytes, &data, &why) != ReadStatus::Read) {
        if (error)
            *error = QString("%1: cannot open: %2").arg(path, why);
        return false;
    }
    return readSvg(data, path, QFileInfo(path).absolutePath(), document, error, warnings,
                   missingFonts);
}

}  // namespace easel
