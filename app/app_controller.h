#pragma once

// The one object every QML scene sees, as "app": the client side of one labelling job in
// RunMode::Plugin, and in every window mode the root of the shared objects (the window,
// settings, about data, the update presenter and the installer).
//
// GUI thread only. Every exchange with the plug-in is a synchronous request and reply that
// blocks the GUI thread until the plug-in has answered; no exception reaches QML: failed
// exchanges are reported in `error`.

#include <memory>
#include <string>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include "about_presenter.h"
#include "cup_chooser.h"
#include "host_watch.h"
#include "main_window.h"
#include "plugins_installer.h"
#include "settings.h"
#include "update_checker.h"

namespace fxpipe {
class IServerConnection;
}

class AppController : public QObject {
    Q_OBJECT
    Q_PROPERTY(MainWindow* window READ window CONSTANT)
    Q_PROPERTY(Settings* settings READ settings CONSTANT)
    Q_PROPERTY(UpdateCheckerPresenter* updates READ updates CONSTANT)
    Q_PROPERTY(AboutPresenter* about READ about CONSTANT)
    Q_PROPERTY(PluginsInstaller* pluginsInstaller READ pluginsInstaller CONSTANT)
    Q_PROPERTY(QUrl systemFolderUrl READ systemFolderUrl CONSTANT)
    Q_PROPERTY(bool macStartedFromDMG READ macStartedFromDMG CONSTANT)
    Q_PROPERTY(double labelWidth READ labelWidth NOTIFY infoChanged)
    Q_PROPERTY(double labelHeight READ labelHeight NOTIFY infoChanged)
    Q_PROPERTY(double unitScale READ unitScale NOTIFY infoChanged)
    Q_PROPERTY(QString unitName READ unitName NOTIFY infoChanged)
    Q_PROPERTY(double diameterTop READ diameterTop WRITE setDiameterTop NOTIFY diameterTopChanged)
    Q_PROPERTY(double diameterBottom READ diameterBottom WRITE setDiameterBottom NOTIFY
                   diameterBottomChanged)
    Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(bool flat READ flat NOTIFY statusChanged)
    Q_PROPERTY(bool overlaps READ overlaps NOTIFY statusChanged)
    Q_PROPERTY(double circumference READ circumference NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    // The label's sector for the status rows (see label_dimensions.h), in points.
    Q_PROPERTY(QVariantMap dimensions READ dimensions NOTIFY statusChanged)
    // The "Cup" list beside the diameters (cup_chooser.h), made on the first read.
    Q_PROPERTY(CupChooser* cups READ cups CONSTANT)

public:
    // The controller of the process, created on the first call: in RunMode::Plugin that
    // connects to the pipe named on the command line and throws the transport's error when it
    // cannot. Null after releaseInstance.
    static std::shared_ptr<AppController> instance();

    // Shuts the controller down (the plug-in hears the close line) and drops the process's
    // reference. Called once at the end of the run, on the GUI thread.
    static void releaseInstance();

    // What QML's "App" type creates: connected in RunMode::Plugin, as instance() is.
    explicit AppController(QObject* parent = nullptr);

    // A controller talking over `connection` (null: no plug-in, as in the installer modes).
    explicit AppController(std::shared_ptr<fxpipe::IServerConnection> connection,
                           QObject* parent = nullptr);
    ~AppController() override;

    // The main window of the run mode, made on the first call and kept until shutdown.
    // Needs a QApplication.
    MainWindow* window() { return mainWindow().get(); }
    std::shared_ptr<MainWindow> mainWindow();

    Settings* settings();
    // The same presenter throughout the run. Reading it cancels the automatic update check:
    // whoever takes the presenter checks when it wants to.
    UpdateCheckerPresenter* updates();
    AboutPresenter* about();
    PluginsInstaller* pluginsInstaller();
    QUrl systemFolderUrl() const;
    bool macStartedFromDMG() const { return false; }

    // Lengths are in the plug-in's units (points); screens multiply by unitScale.
    double labelWidth() const { return labelWidth_; }
    double labelHeight() const { return labelHeight_; }
    double unitScale() const { return unitScale_; }
    QString unitName() const { return unitName_; }
    double diameterTop() const { return diameterTop_; }
    double diameterBottom() const { return diameterBottom_; }
    int alignment() const { return alignment_; }
    bool flat() const { return flat_; }
    bool overlaps() const { return overlaps_; }
    double circumference() const { return circumference_; }
    QString error() const { return error_; }
    QVariantMap dimensions() const;

    // A real change is stored, announced and sent to the plug-in before the call returns;
    // an equal value does nothing. Alignment is clamped to 0..2 first.
    void setDiameterTop(double value);
    void setDiameterBottom(double value);
    void setAlignment(int value);
    // Both diameters at once, as a cup of the "Cup" list gives them: one request for the two.
    void setDiameters(double top, double bottom);

    // The cup sizes shipped beside the program and the user's own (cups/cup_library.h); a
    // file with problems is left out, with a warning in the log.
    CupChooser* cups();

signals:
    void infoChanged();
    void statusChanged();
    void diameterTopChanged();
    void diameterBottomChanged();
    void alignmentChanged();

public:
    // Ends the application on the next turn of the event loop; the plug-in learns of it from
    // the close line at shutdown.
    Q_INVOKABLE void quit();

    // Asks the plug-in for the artwork's size and ruler unit, then sends the starting cone.
    Q_INVOKABLE void requestInformation();

    // Tells the plug-in to keep the result; true when it confirmed.
    Q_INVOKABLE bool commit();

    // Sends the current parameters and takes the plug-in's answer into the status.
    void sendParameters();

    // Sends the close line (the plug-in then ends the job and closes the pipe without
    // answering) and releases the window, which is destroyed unless someone else holds it.
    // Runs once; later calls do nothing.
    void shutdown();

private:
    // Declared in this order so that the connection goes first and the window last.
    std::shared_ptr<MainWindow> window_;
    std::shared_ptr<Settings> settings_;
    std::shared_ptr<AboutPresenter> about_;
    std::shared_ptr<PluginsInstaller> pluginsInstaller_;
    std::unique_ptr<CupChooser> cups_;
    std::shared_ptr<fxpipe::IServerConnection> connection_;
    // Goes before the connection whose pipe it watches.
    std::unique_ptr<HostWatch> hostWatch_;
    // Destroyed after the fields below and before the shared objects above.
    std::unique_ptr<UpdateChecker> updateChecker_;

    double labelWidth_ = 0;
    double labelHeight_ = 0;
    double unitScale_ = 1.0;
    QString unitName_ = "??";
    double diameterTop_ = 1.0;
    double diameterBottom_ = 1.0;
    int alignment_ = 0;
    bool flat_ = false;
    bool overlaps_ = false;
    double circumference_ = 0;
    QString error_;
    bool shutDown_ = false;
};
