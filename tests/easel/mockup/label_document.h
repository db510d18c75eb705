#pragma once

// A document holding one Tessaly label, made the way the plug-in makes it: the named art
// wrapped into the envelope and laid onto the cone by the plug-in's own preview step, which
// also leaves the cone on the envelope's note.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <memory>

#include "../fixture.h"
#include "communicator.h"
#include "document.h"
#include "easel_host.h"
#include "label_job.h"
#include "svg.h"

namespace tessaly::test {

struct LabelDocument {
    std::unique_ptr<easel::Document> document = std::make_unique<easel::Document>();
    easel::ArtId envelope = easel::kNoArt;
    plugin::ConeCheck check;
};

// Fails the test (and returns no envelope) when the SVG does not read or the art is missing.
inline LabelDocument makeLabelDocument(const QByteArray& svg, const QStringList& select,
                                       const plugin::ConeParams& params) {
    LabelDocument made;
    easel::Document& doc = *made.document;
    QString error;
    if (!easel::readSvg(svg, "label.svg", ".", &doc, &error)) {
        ADD_FAILURE() << error.toStdString();
        return made;
    }
    const QStringList missing = easel::fixture::selectNamed(doc, select);
    if (!missing.isEmpty()) {
        ADD_FAILURE() << "no art named " << missing.first().toStdString();
        return made;
    }
    easel::EaselHost host;
    host.setDocument(&doc);
    doc.beginCommand();
    plugin::LabelJob job;
    plugin::createEnvelope(host, job, true);
    plugin::updatePreview(host, job, params, made.check);
    doc.endCommand();
    made.envelope = easel::EaselHost::idOf(job.envelope);
    host.setDocument(nullptr);
    return made;
}

}  // namespace tessaly::test
