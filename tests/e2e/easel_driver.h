#pragma once

// A small driver for whole-system tests: Easel's document and host with the real plug-in
// module loaded from a Plug-ins folder, as a user's installation has it:
//
//   <dist>/app/Tessaly                      the companion: a link to COMPANION_PROGRAM, the
//                                           scripted test companion or the real application
//   <dist>/app/Extensions/tessaly-2021.aip  a copy of the built module
//   <dist>/easel/Plug-ins/tessaly.aip       a link to the module above
//
// The module finds its companion beside its real file, so the link must resolve into this
// folder, not into the build tree. One such folder serves the whole test process: two copies
// of the module in one process would both register the same message schema.
//
// The driver builds documents through Easel's document API, selects art by name or chooses an
// artboard, runs a menu command (which runs the whole job, companion included, before it
// returns) and reads the result.

#include <stdlib.h>

#include <QString>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document.h"
#include "easel_host.h"
#include "plugin_loader.h"
#include "svg.h"

namespace tessaly::e2e {

namespace fs = std::filesystem;

struct Alert {
    plugin::host::AlertIcon icon;
    std::string caption;
    std::string text;
};

class Dist {
public:
    static Dist& instance() {
        static Dist dist;
        return dist;
    }

    fs::path root;
    fs::path companion() const { return root / "app/Tessaly"; }
    fs::path plugins() const { return root / "easel/Plug-ins"; }
    std::string report() const { return (root / "companion-report").string(); }

    // Points app/Tessaly at nothing (missing = true) or at the companion program.
    void setCompanionMissing(bool missing) {
        fs::remove(companion());
        fs::create_symlink(missing ? root / "app/no-such-program" : fs::path(COMPANION_PROGRAM),
                           companion());
    }

private:
    Dist() {
        std::string pattern = "/tmp/tessaly-e2e-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
        fs::create_directories(root / "app/Extensions");
        fs::create_directories(plugins());
        fs::copy_file(PLUGIN_MODULE, root / "app/Extensions/tessaly-2021.aip");
        fs::create_symlink(root / "app/Extensions/tessaly-2021.aip", plugins() / "tessaly.aip");
        setCompanionMissing(false);
    }
    ~Dist() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// While it lives, the companion a job starts plays `script`: the test companion's steps (see
// test_companion.cpp) or the application's TESSALY_SCRIPT. The test companion reports into
// Dist's report file, cleared first so that a job without a companion leaves none.
class CompanionScript {
public:
    explicit CompanionScript(const std::string& script) {
        setenv("TESSALY_COMPANION_SCRIPT", script.c_str(), 1);
        setenv("TESSALY_SCRIPT", script.c_str(), 1);
        setenv("TESSALY_COMPANION_REPORT", Dist::instance().report().c_str(), 1);
        fs::remove(Dist::instance().report());
    }
    ~CompanionScript() {
        unsetenv("TESSALY_COMPANION_SCRIPT");
        unsetenv("TESSALY_SCRIPT");
        unsetenv("TESSALY_COMPANION_REPORT");
    }

    CompanionScript(const CompanionScript&) = delete;
    CompanionScript& operator=(const CompanionScript&) = delete;
};

// The lines of the test companion's report on the last job.
inline std::vector<std::string> companionReport() {
    std::vector<std::string> lines;
    std::ifstream in(Dist::instance().report());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class EaselDriver {
public:
    // Starts Easel playing release `major` (by default what EASEL_MAJOR_VERSION says, else 25)
    // and loads every plug-in of the Plug-ins folder.
    explicit EaselDriver(int32_t major = easel::majorVersionSetting()) {
        host.setDocument(&document);
        host.setMajorVersion(major);
        host.setAlertHandler(
            [this](plugin::host::AlertIcon icon, const QString& caption, const QString& text) {
                alerts.push_back({icon, caption.toStdString(), text.toStdString()});
            });
        layer = document.addLayer("Layer 1");
        loader.loadFolder(QString::fromStdString(Dist::instance().plugins().string()));
    }
    ~EaselDriver() { loader.shutDown(); }

    EaselDriver(const EaselDriver&) = delete;
    EaselDriver& operator=(const EaselDriver&) = delete;

    // --- Building the document -------------------------------------------------------------
    // Replaces the document by an SVG fixture; art is named by its id (or inkscape:label).
    bool openSvg(const QByteArray& svg, QString* error) {
        if (!easel::readSvg(svg, QStringLiteral("fixture.svg"), QString(), &document, error))
            return false;
        layer = document.layers().empty() ? 0 : document.layers().back().id;
        return true;
    }
    easel::ArtId addRectangle(const char* name, double x0, double y0, double x1, double y1) {
        easel::Art art;
        art.type = plugin::host::ArtType::Path;
        art.name = name;
        art.closed = true;
        for (const QPointF& p :
             {QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)}) {
            art.anchors.push_back({p, p, p, true});
        }
        art.style.fillPaint = true;
        return document.addArt(document.layer(layer)->group, art);
    }
    void addArtboard(const char* name, const plugin::Rect& bounds) {
        document.addArtboard(name, bounds);
    }

    // --- Selecting -------------------------------------------------------------------------
    // Selects exactly the art with these names.
    void select(const std::vector<std::string>& names) {
        document.deselectAll();
        for (const auto& [id, art] : document.state().arts) {
            for (const std::string& name : names) {
                if (art.name.toStdString() == name)
                    document.art(id)->selected = true;
            }
        }
    }
    void chooseArtboard(int index) { document.setActiveArtboard(index); }

    // --- Running ---------------------------------------------------------------------------
    // Runs a menu command with the companion playing `script`: the test companion's steps
    // (see test_companion.cpp) or the application's TESSALY_SCRIPT. False when the command
    // does not exist or is disabled.
    bool run(const QString& command, const std::string& script) {
        const CompanionScript playing(script);
        return loader.runMenuCommand(command);
    }

    // --- Reading the result ----------------------------------------------------------------
    QByteArray svg() const { return easel::writeSvg(document, QString()); }
    std::vector<std::string> companionReport() const { return e2e::companionReport(); }
    std::vector<const easel::Art*> envelopes() const {
        std::vector<const easel::Art*> found;
        document.walk([&](const easel::Art& a) {
            if (a.type == plugin::host::ArtType::Envelope)
                found.push_back(&a);
            return true;
        });
        return found;
    }
    const easel::Art* named(const std::string& name) const {
        for (const auto& [id, art] : document.state().arts) {
            if (art.name.toStdString() == name)
                return &art;
        }
        return nullptr;
    }
    const easel::EaselHost::MenuItem* menuItem(const char* text) const {
        for (const auto& item : host.menuItems()) {
            if (item.text == text)
                return &item;
        }
        return nullptr;
    }

    easel::Document document;
    easel::EaselHost host;
    std::vector<Alert> alerts;
    std::vector<std::string> log;
    easel::PluginLoader loader{host,
                               [this](const QString& line) { log.push_back(line.toStdString()); }};
    easel::LayerId layer = 0;
};

}  // namespace tessaly::e2e
