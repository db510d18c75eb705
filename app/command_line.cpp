/*
 * Splits the argument list into options and positional arguments, answers --help and --version,
 * and chooses the run mode that the rest of the program reads through the CommandLine singleton.
 * parse must run before mode(), pipeName() or run() are relied on. run() hands the installer
 * child's work to the actions given by setInstallerActions.
 */
#include "command_line.h"

#include "application.h"
#include "exceptions.h"
#include "logger.h"
#include "startup_platform.h"

namespace {

// Option names without their leading dashes, as ParsedArguments stores them.
const QString kPipe = "pipe";
const QString kInstallPlugins = "install-plugins";
const QString kUninstallPlugins = "uninstall-plugins";

}  // namespace

ParsedArguments ParsedArguments::parse(const QStringList& arguments) {
    ParsedArguments parsed;
    parsed.all = arguments;
    bool positionalOnly = false;
    // Index 0 is the program path and is skipped.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (positionalOnly) {
            parsed.positional.append(argument);
        } else if (argument == "--") {
            positionalOnly = true;
        } else if (!argument.startsWith("--")) {
            parsed.positional.append(argument);
            positionalOnly = true;
        } else {
            // Only the first '=' separates name from value: "--install-plugins=a=b" gives the
            // value "a=b", and a bare "--help" gives an empty value.
            QStringList parts = argument.mid(2).split('=');
            const QString name = parts.takeFirst();
            QString value = parts.join('=');
            // One pair of enclosing double quotes is stripped, so --pipe="x" stores x; a single
            // quote character on its own is kept.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
            }
            parsed.options.insert(name, value);
        }
    }
    return parsed;
}

std::optional<QString> informationText(const QStringList& arguments) {
    const ParsedArguments parsed = ParsedArguments::parse(arguments);
    if (parsed.options.contains("help")) {
        return QString(
            "Usage: Tessaly [--help | --version]\n"
            "\n"
            "Tessaly turns flat vector artwork into a printable label for a cone-shaped\n"
            "container. Started without options it is the plug-in installer: its window\n"
            "lists the editors found on this computer and links the Tessaly plug-in into\n"
            "the ticked ones. The plug-in starts it again for every label job, with the\n"
            "label window.\n"
            "\n"
            "  --help                 print this text and exit\n"
            "  --version              print the version and exit\n"
            "  --pipe=NAME            the label window, for the plug-in serving NAME (given\n"
            "                         by the plug-in)\n"
            "  --install-plugins=PLAN carry out the installer's plan file and exit (given\n"
            "                         by the installer to its second copy)\n"
            "  --uninstall-plugins    take the plug-in out of every editor and exit\n"
            "\n"
            "Other options are ignored. The log of a run is the file application.txt in\n"
            "$XDG_STATE_HOME/tessaly (~/.local/state/tessaly). See Tessaly(1).\n");
    }
    // --help is checked first, so with both options only the usage text is returned.
    if (parsed.options.contains("version")) {
        return QString("Tessaly %1\n").arg(applicationVersionText());
    }
    return std::nullopt;
}

CommandLine& CommandLine::instance() {
    static CommandLine the_command_line;
    return the_command_line;
}

void CommandLine::parse(const QStringList& arguments) {
    arguments_ = std::make_unique<ParsedArguments>(ParsedArguments::parse(arguments));
    attach_parent_console();

    const QMap<QString, QString>& options = arguments_->options;
    // Cleared on each parse, so a later parse without --pipe leaves it empty.
    pipeName_.clear();
    if (options.contains(kInstallPlugins) || options.contains(kUninstallPlugins)) {
        mode_ = RunMode::InstallerCommandLine;
    } else if (options.contains(kPipe)) {
        mode_ = RunMode::Plugin;
        pipeName_ = options.value(kPipe);
    } else {
        mode_ = RunMode::Installer;
    }
}

QString CommandLine::installPluginsValue() const {
    return arguments_->options.value(kInstallPlugins);
}

void CommandLine::setInstallerActions(InstallerActions actions) {
    installer_ = std::move(actions);
}

int CommandLine::run() const {
    // Uninstall takes precedence when both installer options are present.
    if (arguments_->options.contains(kUninstallPlugins)) {
        if (!installer_.uninstall) {
            throw LogicException("The plug-in installer is not part of this build.");
        }
        return installer_.uninstall();
    }
    const QString plan = installPluginsValue();
    // A bare --install-plugins, or one with nothing after '=', leaves the plan empty.
    if (plan.isEmpty()) {
        toolbox::logstream(toolbox::log_level::error)
            << "Invalid command line parameter, installer got no files.";
        return -3;
    }
    if (!installer_.install) {
        throw LogicException("The plug-in installer is not part of this build.");
    }
    return installer_.install(plan);
}
