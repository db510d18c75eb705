/*
 * Loads plug-in modules with dlopen, starts each through its exported main function, and routes
 * menu commands back to the module that made the item. load() records in a Module the menu items
 * that appeared in the host during start-up. ownerOf, updateMenus and runMenuItem find an item's
 * owner from that list. Modules are kept in load order. shutDown, also run by the destructor,
 * sends each one the shut-down selector in reverse order before unloading it. Problems go to the
 * log handler, or to stderr when none was given.
 */
#include "plugin_loader.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace easel {

namespace host = plugin::host;

namespace {

// "!VER" for a four-character code, the decimal number otherwise.
QString errorName(host::Error error) {
    // Reads the value's four bytes from the highest down. If all are printable ASCII (0x20 to
    // 0x7E), they are shown quoted. Otherwise the decimal number is returned, as for any negative
    // value, whose top byte is 0xFF.
    const uint32_t bits = static_cast<uint32_t>(error);
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((bits >> shift) & 0xFF);
        if (c < 0x20 || c > 0x7E) {
            return QString::number(error);
        }
        text += QLatin1Char(c);
    }
    return QStringLiteral("'%1'").arg(text);
}

}  // namespace

int32_t majorVersionSetting() {
    bool ok = false;
    // ok stays false when the variable is unset or not an integer, and then 25 is used.
    const int major = qEnvironmentVariableIntValue("EASEL_MAJOR_VERSION", &ok);
    return ok ? major : 25;
}

PluginLoader::PluginLoader(EaselHost& host, LogHandler log) : host_(host), log_(std::move(log)) {}

PluginLoader::~PluginLoader() {
    shutDown();
}

void PluginLoader::log(const QString& line) const {
    if (log_) {
        log_(line);
    } else {
        std::fprintf(stderr, "easel: %s\n", line.toLocal8Bit().constData());
    }
}

int PluginLoader::loadFolder(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists()) {
        log(QStringLiteral("No plug-ins folder at %1").arg(folder));
        return 0;
    }
    // System entries too: a broken link is not a file, and deserves a line of its own.
    const QFileInfoList entries = dir.entryInfoList(
        {QStringLiteral("*.aip")}, QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Entries come sorted by name, so plug-ins start in that order. Only those whose start-up
    // succeeds are counted.
    int started = 0;
    for (const QFileInfo& entry : entries) {
        if (load(entry.filePath())) {
            ++started;
        }
    }
    return started;
}

bool PluginLoader::load(const QString& file) {
    const QFileInfo info(file);
    // A link whose target is missing reports false from exists(), so this catches only broken
    // links and names their target.
    if (info.isSymLink() && !info.exists()) {
        log(QStringLiteral("Plug-in %1 skipped: its link points to %2, which does not exist")
                .arg(file, info.symLinkTarget()));
        return false;
    }

    // The module's own symbols stay its own, so that two plug-ins built from the same code
    // never share state.
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        log(QStringLiteral("Plug-in %1 skipped: it cannot be loaded: %2")
                .arg(file, QString::fromLocal8Bit(why ? why : "unknown error")));
        return false;
    }
    // dlopen hands back the already open handle for a file it has loaded, so a match means the
    // same module. The dlclose only drops the reference this call added.
    for (const Module& m : modules_) {
        if (m.handle == handle) {
            // The same file through another link: a second start-up would confuse the plug-in.
            dlclose(handle);
            log(QStringLiteral("Plug-in %1 skipped: it is the module already loaded as %2")
                    .arg(file, m.file));
            return false;
        }
    }

    auto main = reinterpret_cast<host::PluginMainFunction>(dlsym(handle, host::kPluginMainName));
    if (main == nullptr) {
        dlclose(handle);
        log(QStringLiteral("Plug-in %1 skipped: it does not export %2")
                .arg(file, QString::fromLatin1(host::kPluginMainName)));
        return false;
    }

    // Items the plug-in adds during start-up are taken to be those appended after this index,
    // which separates them from earlier plug-ins' items.
    const size_t itemsBefore = host_.menuItems().size();
    host::PluginMessage message{&host_};
    const host::Error error = main(host::kCallerInterface, host::kSelectorStartUp, &message);
    if (error != host::kNoError) {
        // Items a plug-in made before it gave up stay in the menus, disabled: the host cannot
        // take them back, and nobody would answer for them.
        const auto& items = host_.menuItems();
        for (size_t k = itemsBefore; k < items.size(); ++k) {
            host_.disableMenuItem(items[k].handle);
        }
        dlclose(handle);
        log(QStringLiteral("Plug-in %1 skipped: it did not start (error %2)")
                .arg(file, errorName(error)));
        return false;
    }

    Module module;
    module.file = file;
    module.handle = handle;
    module.main = main;
    const auto& items = host_.menuItems();
    for (size_t k = itemsBefore; k < items.size(); ++k) {
        module.items.push_back(items[k].handle);
    }
    modules_.push_back(std::move(module));
    log(QStringLiteral("Plug-in %1 loaded").arg(file));
    return true;
}

const PluginLoader::Module* PluginLoader::ownerOf(host::MenuItemHandle item) const {
    for (const Module& m : modules_) {
        if (std::find(m.items.begin(), m.items.end(), item) != m.items.end()) {
            return &m;
        }
    }
    return nullptr;
}

void PluginLoader::updateMenus() {
    for (const Module& m : modules_) {
        for (host::MenuItemHandle item : m.items) {
            const EaselHost::MenuItem* known = host_.menuItem(item);
            if (known == nullptr || (known->options & host::kMenuWantsUpdate) == 0) {
                continue;
            }
            host::MenuMessage message{{&host_}, item};
            // A failed update leaves the item as it was; there is nothing else to do.
            (void)m.main(host::kCallerMenu, host::kSelectorUpdate, &message);
        }
    }
}

bool PluginLoader::runMenuItem(host::MenuItemHandle item) {
    const Module* owner = ownerOf(item);
    const EaselHost::MenuItem* known = host_.menuItem(item);
    if (owner == nullptr || known == nullptr) {
        return false;
    }
    // As a menu would: brought up to date before it shows, and a disabled item cannot be
    // chosen.
    if (known->options & host::kMenuWantsUpdate) {
        host::MenuMessage update{{&host_}, item};
        (void)owner->main(host::kCallerMenu, host::kSelectorUpdate, &update);
    }
    // Looked up again because the update call may have changed the item's enabled state.
    if (!host_.menuItem(item)->enabled) {
        log(QStringLiteral("Menu command %1 is disabled").arg(known->text));
        return false;
    }
    Document* document = host_.document();
    if (document != nullptr) {
        document->beginCommand();
    }
    host::MenuMessage message{{&host_}, item};
    const host::Error error = owner->main(host::kCallerMenu, host::kSelectorGo, &message);
    // Ends the command only if the same document is still current. If the command replaced or
    // closed it, the earlier document gets no endCommand.
    if (document != nullptr && host_.document() == document) {
        document->endCommand();
    }
    if (error != host::kNoError) {
        log(QStringLiteral("Plug-in %1 failed a menu command (error %2)")
                .arg(owner->file, errorName(error)));
    }
    // True means the command was run, even if the plug-in reported an error.
    return true;
}

bool PluginLoader::runMenuCommand(const QString& text) {
    for (const EaselHost::MenuItem& item : host_.menuItems()) {
        if (item.text == text) {
            return runMenuItem(item.handle);
        }
    }
    return false;
}

void PluginLoader::shutDown() {
    // Takes modules from the back, so they shut down in reverse load order. Each is removed from
    // the list before its shut-down call and unloaded after it.
    while (!modules_.empty()) {
        Module module = std::move(modules_.back());
        modules_.pop_back();
        host::PluginMessage message{&host_};
        const host::Error error =
            module.main(host::kCallerInterface, host::kSelectorShutDown, &message);
        if (error != host::kNoError) {
            log(QStringLiteral("Plug-in %1 failed to shut down (error %2)")
                    .arg(module.file, errorName(error)));
        }
        dlclose(module.handle);
    }
}

}  // namespace easel
