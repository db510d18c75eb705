#pragma once

// A small document in Easel's host for the plug-in's tests: one layer with a 144 x 72 point
// rectangle at the origin (named "box", selected) and one artboard, with every alert recorded.

#include <functional>
#include <string>
#include <vector>

#include "document.h"
#include "easel_host.h"

namespace plugin::test {

struct Alert {
    host::AlertIcon icon;
    std::string caption;
    std::string text;
};

inline easel::Art rectangleArt(const char* name, double x0, double y0, double x1, double y1) {
    easel::Art art;
    art.type = host::ArtType::Path;
    art.name = name;
    art.closed = true;
    for (const QPointF& p : {QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)}) {
        art.anchors.push_back({p, p, p, true});
    }
    art.style.fillPaint = true;
    return art;
}

// Easel's host with a few operations that a test can make fail (return a code) or throw.
class TestHost : public easel::EaselHost {
public:
    using Fault = std::function<host::Error()>;
    Fault majorVersionFault, updateFlagsFault, makeEnvelopeFault, activeArtboardFault;

    host::Error getAppMajorVersion(int32_t* major) override {
        return majorVersionFault ? majorVersionFault() : EaselHost::getAppMajorVersion(major);
    }
    host::Error getUpdateFlags(host::UpdateFlags* flags) override {
        return updateFlagsFault ? updateFlagsFault() : EaselHost::getUpdateFlags(flags);
    }
    host::Error makeEnvelopeFromSelection(int32_t options, int32_t fidelity,
                                          host::ArtHandle* envelope) override {
        return makeEnvelopeFault
                   ? makeEnvelopeFault()
                   : EaselHost::makeEnvelopeFromSelection(options, fidelity, envelope);
    }
    host::Error getActiveArtboardIndex(int32_t* index) override {
        return activeArtboardFault ? activeArtboardFault()
                                   : EaselHost::getActiveArtboardIndex(index);
    }
};

class EaselFixture {
public:
    EaselFixture() {
        host.setDocument(&document);
        host.setAlertHandler(
            [this](host::AlertIcon icon, const QString& caption, const QString& text) {
                alerts.push_back({icon, caption.toStdString(), text.toStdString()});
            });
        layer = document.addLayer("Layer 1");
        easel::Art art = rectangleArt("box", 0, 0, 144, 72);
        art.selected = true;
        box = document.addArt(document.layer(layer)->group, art);
        document.addArtboard("Page", {-28, -14, 172, 86});
        document.setActiveArtboard(0);
    }

    // The envelope the job made, or kNoArt.
    easel::ArtId envelope() const {
        easel::ArtId found = easel::kNoArt;
        document.walk([&](const easel::Art& a) {
            if (a.type == host::ArtType::Envelope)
                found = a.id;
            return true;
        });
        return found;
    }

    easel::Document document;
    TestHost host;
    std::vector<Alert> alerts;
    easel::LayerId layer = 0;
    easel::ArtId box = easel::kNoArt;
};

}  // namespace plugin::test
