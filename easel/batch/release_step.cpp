#include "release_step.h"

#include <set>
#include <vector>

#include "document.h"
#include "print_steps.h"
#include "renderer.h"
#include "svg.h"

namespace easel {

namespace {

// The envelopes that art named `names` is or holds, outermost only: an envelope's contents
// come back with it, and a label bent again stays whole inside them.
std::vector<ArtId> chosenEnvelopes(const Document& document, const QStringList& names,
                                   QString* missing) {
    std::set<ArtId> layerGroups;
    for (const Layer& l : document.layers())
        layerGroups.insert(l.group);
    std::vector<ArtId> found;
    std::set<ArtId> seen;
    for (const QString& name : names) {
        bool named = false;
        for (const auto& [id, art] : document.state().arts) {
            if (art.name != name || layerGroups.count(id))
                continue;
            named = true;
            auto visit = [&](const Art& a) {
                if (a.type == ArtType::Envelope) {
                    if (seen.insert(a.id).second)
                        found.push_back(a.id);
                    return false;
                }
                return true;
            };
            document.walkFrom(id, visit);
        }
        if (!named) {
            *missing = name;
            return {};
        }
    }
    return found;
}

// A label made with bleed sits in the bleed's clipping group alone with its outline; the flat
// art must not stay clipped to the sector, so the group goes and the envelope takes its place.
void unwrapBleed(Document& document, ArtId envelope) {
    const Art* e = document.art(envelope);
    const Art* group = e ? document.art(e->parent) : nullptr;
    if (!group || !group->clipped || group->name != QLatin1String("Bleed") ||
        group->members.size() != 2 || document.layerOf(group->id) == nullptr)
        return;
    const ArtId groupId = group->id;
    const ArtId container = group->parent;
    if (container == kNoArt)
        return;
    const int index = document.indexInParent(groupId);
    document.detach(envelope);
    document.attach(envelope, container, index);
    document.dispose(groupId);
}

// The invisible rectangle the plug-in adds to a label made from an artboard, so that the label
// spans the whole artboard (plugin/gathering.h). It shaped the label and is no part of the art.
void disposeBoundariesHelper(Document& document, ArtId contents) {
    std::vector<ArtId> helpers;
    auto visit = [&](const Art& a) {
        if (a.type == ArtType::Path && a.name == QLatin1String("Artboard Boundaries Helper"))
            helpers.push_back(a.id);
        return a.type == ArtType::Group;
    };
    document.walkFrom(contents, visit);
    for (ArtId helper : helpers)
        document.dispose(helper);
}

}  // namespace

bool checkReleaseOptions(const BatchOptions& options, QString* error) {
    QString extra;
    if (options.artboard)
        extra = "--artboard";
    else if (!options.top.isEmpty() || !options.bottom.isEmpty())
        extra = options.top.isEmpty() ? "--bottom" : "--top";
    else if (!options.align.isEmpty())
        extra = "--align";
    else if (options.cutLine || !options.bleed.isEmpty() || options.strict)
        extra = options.cutLine ? "--cut-line" : options.strict ? "--strict" : "--bleed";
    else if (options.cancel || options.again)
        extra = options.cancel ? "--cancel" : "--again";
    else if (!options.mockup.file.isEmpty())
        extra = "--mockup";
    else if (options.seam.any())
        extra = options.seam.overlap.isEmpty() ? "--glue-flap" : "--overlap";
    if (extra.isEmpty())
        return true;
    *error = QString(
                 "--release gives back the flat art of the labels named by --select; it "
                 "takes no %1")
                 .arg(extra);
    return false;
}

int runRelease(const BatchOptions& options, QTextStream& err) {
    auto say = [&](const QString& line) { err << "easel: " << line << Qt::endl; };

    Document document;
    QString error;
    // Releasing draws nothing, so a missing font does not matter here.
    QStringList warnings;
    if (!readSvgFile(options.input, &document, &error, &warnings)) {
        say(error);
        return kExitInput;
    }
    for (const QString& w : warnings)
        say("warning: " + w);

    QString missing;
    const std::vector<ArtId> envelopes = chosenEnvelopes(document, options.select, &missing);
    if (!missing.isEmpty()) {
        say(QString("%1 has no art named '%2'").arg(options.input, missing));
        return kExitInput;
    }
    if (envelopes.empty()) {
        say(QString("%1: the chosen art holds no bent label to release").arg(options.input));
        return kExitInput;
    }

    document.deselectAll();
    for (ArtId envelope : envelopes) {
        unwrapBleed(document, envelope);
        const ArtId mesh = document.art(envelope)->meshArt;
        const ArtId contents = document.art(envelope)->contents;
        if (document.releaseEnvelope(envelope) != plugin::host::kNoError) {
            say(QString("%1: a bent label could not be released").arg(options.input));
            return kExitInput;
        }
        // The mesh only shaped the label; the user asked for the flat art alone.
        document.dispose(mesh);
        disposeBoundariesHelper(document, contents);
    }

    const Format format = *formatOf(options.output);
    if (!writeOutput(document, format, options.output, outputArea(document), options.dpi,
                     options.background, &error)) {
        say(error);
        return kExitOutput;
    }
    say(QString("released %1 label%2").arg(envelopes.size()).arg(envelopes.size() == 1 ? "" : "s"));
    say(QString("wrote %1").arg(options.output));
    return kExitCommitted;
}

}  // namespace easel
