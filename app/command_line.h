#pragma once

// The command line of the application and the run mode it selects.
//
// Options are written "--name" or "--name=value". The first argument that is not an option,
// or a "--", ends the options: everything after it is positional. Unknown options and
// positional arguments are kept but ignored.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QMap>
#include <QString>
#include <QStringList>

#include "run_mode.h"

struct ParsedArguments {
    QStringList all;                 // the whole list, program path first
    QMap<QString, QString> options;  // name -> value; a later occurrence replaces an earlier one
    QStringList positional;

    // `arguments` holds the program path first.
    static ParsedArguments parse(const QStringList& arguments);
};

// What --help or --version asks to be printed, when either is among the options of
// `arguments` (program path first); nothing otherwise. The program then prints it and exits
// with 0 before anything else starts: no log, no display, no window.
std::optional<QString> informationText(const QStringList& arguments);

// What the installer child does; provided by the installer. Each returns the exit code.
struct InstallerActions {
    std::function<int(const QString& planPath)> install;
    std::function<int()> uninstall;
};

class CommandLine {
public:
    // The one holder of the process, created on first use.
    static CommandLine& instance();

    CommandLine() = default;
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // Parses `arguments` (program path first), replacing an earlier parse, and chooses the
    // run mode: the installer options win over --pipe; neither gives the installer window.
    // Called once, on the main thread, before the application object exists.
    void parse(const QStringList& arguments);

    RunMode mode() const { return mode_; }
    QString pipeName() const { return pipeName_; }  // empty unless mode() is Plugin
    const ParsedArguments& arguments() const { return *arguments_; }
    QString installPluginsValue() const;

    void setInstallerActions(InstallerActions actions);

    // The work of RunMode::InstallerCommandLine; returns the exit code. Without a plan file
    // it logs the error and returns -3. Throws LogicException when the installer needed is
    // not part of this build.
    int run() const;

private:
    RunMode mode_ = RunMode::Unset;
    QString pipeName_;
    std::unique_ptr<ParsedArguments> arguments_ = std::make_unique<ParsedArguments>();
    InstallerActions installer_;
};
