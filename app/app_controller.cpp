/*
 * Implements the QML-facing controller: it lazily makes and owns the window, presenters and cup
 * list, and relays the cone parameters to the plug-in over a blocking request and reply
 * connection. requestInformation reads the label size and seeds the diameters, each setter then
 * calls sendParameters, whose reply refreshes flat, overlaps, circumference and error, and commit
 * asks the plug-in to keep the result. A HostWatch on the connection's hang-up handle quits when
 * the plug-in goes away. shutdown, reached through releaseInstance, drops that watch, sends the
 * close line and releases the window.
 */
#include "app_controller.h"

#include <exception>
#include <mutex>

#include <QCoreApplication>
#include <QTimer>

#include "app_update_checker_bridge.h"
#include "command_line.h"
#include "cup_library.h"
#include "envelope.h"
#include "label_dimensions.h"
#include "logger.h"
#include "qt_error_handling.h"
#include "server_connection.h"

namespace {

// A function-local static holds the process's controller, so releaseInstance can empty the slot
// while instance() keeps returning it (null from then on, since call_once does not run again).
std::shared_ptr<AppController>& processController() {
    static std::shared_ptr<AppController> controller;
    return controller;
}

// Only RunMode::Plugin gets a connection; in every other mode the result is null, which turns each
// exchange below into a no-op or, for commit, an error. The pipe name is handed to the transport
// as UTF-8.
std::shared_ptr<fxpipe::IServerConnection> connectionForRunMode() {
    const CommandLine& commandLine = CommandLine::instance();
    if (commandLine.mode() != RunMode::Plugin) {
        return nullptr;
    }
    return fxpipe::create_ServerConnection(commandLine.pipeName().toUtf8().toStdString());
}

// Fills the pattern's %1 with the exception's message, read as UTF-8.
QString failureText(const char* pattern, const std::exception& e) {
    return QString(pattern).arg(QString::fromUtf8(e.what()));
}

}  // namespace

std::shared_ptr<AppController> AppController::instance() {
    // A failed connection leaves the flag unset and goes on to start-up, which ends the run.
    static std::once_flag created;
    std::call_once(created, [] { processController() = std::make_shared<AppController>(); });
    return processController();
}

// shutdown runs before the reset, so the close line goes out even if other holders keep the
// controller alive; a second call finds the slot empty and does nothing.
void AppController::releaseInstance() {
    std::shared_ptr<AppController>& controller = processController();
    if (controller) {
        controller->shutdown();
        controller.reset();
    }
}

// Chooses its connection from the command line as instance() does, so an App created by QML
// behaves like the process's controller.
AppController::AppController(QObject* parent) : AppController(connectionForRunMode(), parent) {}

AppController::AppController(std::shared_ptr<fxpipe::IServerConnection> connection, QObject* parent)
    : QObject(parent),
      connection_(std::move(connection)),
      updateChecker_(std::make_unique<UpdateChecker>(std::make_shared<UpdateCheckerBridge>())) {
    updateChecker_->scheduleAutomaticCheck(1000);
    if (connection_) {
        // The callback logs and quits when the hang-up handle signals; it captures `this`, and
        // shutdown resets the watch before sending the close line, whose answer is the plug-in
        // closing the pipe.
        hostWatch_ = std::make_unique<HostWatch>(connection_->hangUpHandle(), [this] {
            toolbox::logstream(toolbox::log_level::warning)
                << "Illustrator has closed the connection; the label window closes";
            quit();
        });
    }
}

AppController::~AppController() {
    // The window's scene uses the controller while it is torn down (a page's last code reads
    // `updates`), so it goes while everything else is still there. Normally shutdown has
    // released it already.
    window_.reset();
}

std::shared_ptr<MainWindow> AppController::mainWindow() {
    // Made once; later calls return the same window until shutdown or the destructor releases it.
    if (!window_) {
        window_ = std::make_shared<MainWindow>(CommandLine::instance().mode(), this);
        // The scene asks for updates while it loads; the request waits for the first frame.
        updateChecker_->holdRequests();
        connect(window_.get(), &MainWindow::firstFrameShown, updateChecker_.get(),
                &UpdateChecker::releaseRequests);
    }
    return window_;
}

Settings* AppController::settings() {
    if (!settings_) {
        settings_ = std::make_shared<Settings>();
    }
    return settings_.get();
}

UpdateCheckerPresenter* AppController::updates() {
    auto_check_pending = false;
    return updateChecker_->presenter().get();
}

AboutPresenter* AppController::about() {
    if (!about_) {
        about_ = std::make_shared<AboutPresenter>();
    }
    return about_.get();
}

PluginsInstaller* AppController::pluginsInstaller() {
    if (!pluginsInstaller_) {
        pluginsInstaller_ = std::make_shared<PluginsInstaller>();
    }
    return pluginsInstaller_.get();
}

// The folder QtErrorHandling reports for logs, as a file URL that QML can open.
QUrl AppController::systemFolderUrl() const {
    return QUrl::fromLocalFile(QtErrorHandling::logFolder());
}

// Exact comparison: any different double, however close, counts as a change and costs a blocking
// round trip to the plug-in.
void AppController::setDiameterTop(double value) {
    if (value != diameterTop_) {
        diameterTop_ = value;
        emit diameterTopChanged();
        sendParameters();
    }
}

void AppController::setDiameterBottom(double value) {
    if (value != diameterBottom_) {
        diameterBottom_ = value;
        emit diameterBottomChanged();
        sendParameters();
    }
}

void AppController::setAlignment(int value) {
    // Example: 5 becomes 2 and -1 becomes 0 before the comparison, so writing 5 while already at 2
    // does nothing.
    const int clamped = qBound(0, value, 2);
    if (clamped != alignment_) {
        alignment_ = clamped;
        emit alignmentChanged();
        sendParameters();
    }
}

// Both values are stored before either signal goes out, so anything reacting to the first signal
// (the cup list) already sees the final pair; one sendParameters follows for the two.
void AppController::setDiameters(double top, double bottom) {
    if (top == diameterTop_ && bottom == diameterBottom_) {
        return;
    }
    const bool topChanged = top != diameterTop_;
    const bool bottomChanged = bottom != diameterBottom_;
    diameterTop_ = top;
    diameterBottom_ = bottom;
    if (topChanged) {
        emit diameterTopChanged();
    }
    if (bottomChanged) {
        emit diameterBottomChanged();
    }
    sendParameters();
}

// Loads the cup tables once and logs each problem, then wires both directions: a chosen cup sets
// the two diameters, and every diameter change makes the chooser reselect, so typing a cup's sizes
// selects it. The final follow() matches the diameters already in place.
CupChooser* AppController::cups() {
    if (!cups_) {
        const cups::CupLibrary library = cups::loadCupLibrary(
            cups::shippedCupFile(QCoreApplication::applicationDirPath()), cups::userCupFile());
        for (const QString& problem : library.problems) {
            toolbox::logstream(toolbox::log_level::warning)
                << "Cup sizes: " << problem.toStdString();
        }
        cups_ = std::make_unique<CupChooser>(library.cups);
        // setDiameters emits the diameter signals, which call showDiameters; the cup just chosen
        // fits those values, so the chooser keeps its index and the exchange does not loop.
        connect(cups_.get(), &CupChooser::chosen, this, &AppController::setDiameters);
        const auto follow = [this] { cups_->showDiameters(diameterTop_, diameterBottom_); };
        connect(this, &AppController::diameterTopChanged, cups_.get(), follow);
        connect(this, &AppController::diameterBottomChanged, cups_.get(), follow);
        follow();
    }
    return cups_.get();
}

void AppController::quit() {
    // Deferred with a zero-delay timer, so the call returns to its caller first and quitting
    // happens from the event loop.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
}

// Without a connection nothing changes. On failure only error and statusChanged are set: the
// diameters keep their values and nothing is sent.
void AppController::requestInformation() {
    if (!connection_) {
        return;
    }
    try {
        const fxpipe::Bottle_Response reply = fxpipe::unpack_Response(
            connection_->request(fxpipe::pack_InfoRequest()), fxpipe::Bottle_Request::kInfo);
        const fxpipe::ResponseInfo& info = reply.info();
        labelWidth_ = info.labelwidth();
        labelHeight_ = info.labelheight();
        unitScale_ = info.unitmultiplier();
        unitName_ = QString::fromStdString(info.unitname());
        emit infoChanged();
    } catch (const std::exception& e) {
        error_ = failureText(
            "Error requesting information from Illustrator. Something is very wrong here, please "
            "contact support for help.\n\n%1",
            e);
        emit statusChanged();
        return;
    }
    // 3.1415 rather than pi: the starting cone is only a first guess for the user to edit.
    diameterBottom_ = labelWidth_ / 3.1415;
    // Example: a label 314.15 wide gives a bottom diameter of 100 and a top of 120; alignment
    // returns to 0, and all three go to the plug-in in one request.
    diameterTop_ = diameterBottom_ * 1.2;
    alignment_ = 0;
    emit diameterTopChanged();
    emit diameterBottomChanged();
    emit alignmentChanged();
    sendParameters();
}

// Once a connection exists, statusChanged is emitted whether or not the exchange fails, and a good
// reply replaces an earlier failure text with the plug-in's own error string, possibly empty.
void AppController::sendParameters() {
    if (!connection_) {
        return;
    }
    try {
        const fxpipe::Bottle_Response reply = fxpipe::unpack_Response(
            connection_->request(fxpipe::pack_ParamsRequest(
                diameterTop_, diameterBottom_, static_cast<fxpipe::eAlignment>(alignment_))),
            fxpipe::Bottle_Request::kParams);
        const fxpipe::ResponseParams& params = reply.params();
        flat_ = params.flat();
        overlaps_ = params.overlaps();
        circumference_ = params.circumference();
        error_ = QString::fromStdString(params.error());
    } catch (const std::exception& e) {
        error_ = failureText(
            "Error sending cone parameters to Illustrator. Something is very wrong here, please "
            "contact support for help.\n\n%1",
            e);
    }
    emit statusChanged();
}

// False, with the reason in error, when there is no connection or the exchange throws; the reply's
// content is not read, only that unpacking it as a kDone reply succeeded.
bool AppController::commit() {
    if (!connection_) {
        error_ = "Can't connect to Illustrator";
        emit statusChanged();
        return false;
    }
    try {
        fxpipe::unpack_Response(connection_->request(fxpipe::pack_DoneRequest(true)),
                                fxpipe::Bottle_Request::kDone);
        return true;
    } catch (const std::exception& e) {
        error_ = failureText(
            "Error sending data to Illustrator. Something is very wrong here, please contact "
            "support for help.\n\n%1",
            e);
        emit statusChanged();
        return false;
    }
}

void AppController::shutdown() {
    // The flag makes every call after the first do nothing, whether it comes from releaseInstance
    // or elsewhere.
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    // Dropped first, so the pipe closing in answer to the close line does not reach the watch's
    // quit callback.
    hostWatch_.reset();
    if (connection_) {
        try {
            // Answered by the plug-in closing the pipe, so this ends in an error (or an empty
            // reply) once the plug-in has left its read loop.
            connection_->request(fxpipe::kCloseLine);
        } catch (const std::exception&) {
        }
    }
    // The window stores its position as it goes.
    window_.reset();
    toolbox::logstream(toolbox::log_level::information) << "App is closing";
}

// Computed on each read from the current label size, diameters and alignment; QML is told to
// re-read through statusChanged.
QVariantMap AppController::dimensions() const {
    return labelDimensions(labelWidth_, labelHeight_, diameterTop_, diameterBottom_, alignment_);
}
