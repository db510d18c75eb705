#include <functional>

#include "svg_fingerprint.h"
#include "svg_reader_impl.h"

namespace easel::svg::input {

// The fingerprint of an envelope's bent art (see envelopeFingerprints).
QString displayFingerprint(const Node& envelope) {
    ArtFingerprint print;
    std::function<void(const Node&)> add = [&](const Node& n) {
        print.begin(n.name, n.attrs);
        for (const auto& c : n.children)
            add(*c);
        print.end();
    };
    for (const auto& c : envelope.children)
        if (!isStoredEnvelopePart(c->ns, c->name, c->attrs))
            add(*c);
    return print.result();
}

ArtId Reader::makeMesh(const Node& node, const QTransform& ctm) {
    bool ok = false;
    const int columns = node.attr("columns").toInt(&ok);
    const int rows = ok ? node.attr("rows").toInt(&ok) : 0;
    const QVector<double> v = numberList(node.attr("points"), &ok);
    const int vertices = (columns + 1) * (rows + 1);
    if (!ok || columns < 1 || rows < 1 || columns > 4096 || rows > 4096 ||
        v.size() != vertices * 10)
        fail(node, "easel:mesh has a malformed grid");
    // Build the grid by inserting lines into one patch, then overwrite every vertex.
    Mesh mesh = Mesh::rectangle(Rect{0, 0, 1, 1});
    for (int c = 1; c < columns; ++c)
        mesh.insertU(c - 0.5);
    for (int r = 1; r < rows; ++r)
        mesh.insertV(r - 0.5);
    int k = 0;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            MeshVertex& mv = mesh.vertex(i, j);
            mv.p = ctm.map(QPointF(v[k], v[k + 1]));
            for (int t = 0; t < 4; ++t)
                mv.tangent[t] = ctm.map(QPointF(v[k + 2 + 2 * t], v[k + 3 + 2 * t]));
            k += 10;
        }
    }
    Art art;
    common(node, art);
    art.type = ArtType::Mesh;
    art.mesh = mesh;
    return create(art);
}

// An envelope Easel wrote: its bent children are for other viewers; the envelope itself is
// its unbent contents and its mesh.
ArtId Reader::makeEnvelope(const Node& node, const Context& inner) {
    const QStringList numbers = node.attr(kEaselNs, "envelope").split(' ', Qt::SkipEmptyParts);
    bool ok = numbers.size() == 2;
    Art env;
    env.type = ArtType::Envelope;
    common(node, env);
    env.envelopeOptions = ok ? numbers[0].toInt(&ok) : 0;
    env.fidelity = ok ? numbers[1].toInt(&ok) : 0;
    if (!ok)
        fail(node, "easel:envelope needs its options and fidelity");

    const Node* contentsNode = nullptr;
    const Node* meshNode = nullptr;
    for (const auto& child : node.children) {
        if (child->is("defs") && child->attrs.hasAttribute(kEaselNs, "contents"))
            contentsNode = child.get();
        else if (child->ns == kEaselNs && child->name == "mesh")
            meshNode = child.get();
    }
    if (!contentsNode || !meshNode)
        fail(node, "an envelope needs its contents (<defs easel:contents>) and its easel:mesh");

    const QString stored = node.attr(kEaselNs, "bent");
    if (!stored.isEmpty() && stored != displayFingerprint(node)) {
        // Another editor changed the bent art: what it shows now is what the user made, so it
        // stays, as ordinary art; the unbent contents stay too, hidden, so nothing is lost.
        warn(node, QString("the envelope \"%1\" was changed by another editor; its art is kept "
                           "as it is now, and its unbent contents are kept hidden beside it")
                       .arg(env.name));
        const ArtId changed = newGroup(node);
        for (const auto& child : node.children)
            if (child.get() != contentsNode && child.get() != meshNode)
                readElement(*child, inner, changed);
        Art hiddenContents;
        hiddenContents.type = ArtType::Group;
        hiddenContents.name = env.name + " (unbent contents)";
        hiddenContents.hidden = true;
        const ArtId unbent = create(hiddenContents);
        readChildren(*contentsNode, inner, unbent);
        doc_.attach(unbent, changed);
        return changed;
    }

    // The contents are read into a scratch group and taken out of it.
    Art scratch;
    scratch.type = ArtType::Group;
    const ArtId holder = create(scratch);
    readChildren(*contentsNode, inner, holder);
    if (doc_.art(holder)->members.size() != 1)
        fail(*contentsNode, "an envelope's contents must be exactly one element");
    const ArtId contents = doc_.art(holder)->members.front();
    doc_.detach(contents);
    doc_.dispose(holder);
    const ArtId mesh = makeMesh(*meshNode, inner.ctm);

    const ArtId envelope = create(env);
    doc_.art(envelope)->contents = contents;
    doc_.art(envelope)->meshArt = mesh;
    doc_.art(contents)->parent = envelope;
    doc_.art(mesh)->parent = envelope;
    return envelope;
}

}  // namespace easel::svg::input

namespace easel::svg {

QStringList envelopeFingerprints(const QByteArray& data) {
    using namespace input;
    QStringList out;
    try {
        const std::unique_ptr<Node> root = parseXml(data);
        std::function<void(const Node&)> find = [&](const Node& n) {
            // Every envelope, nested ones too, in the order their start tags appear.
            if (n.is("g") && n.attrs.hasAttribute(kEaselNs, "envelope"))
                out << displayFingerprint(n);
            for (const auto& c : n.children)
                find(*c);
        };
        find(*root);
    } catch (const ReadError&) {
    }
    return out;
}

}  // namespace easel::svg
