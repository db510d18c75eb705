#pragma once

// Easel's window: a canvas with selection, File (Open, Save, Save As: SVG, or a PNG or PDF
// picture of the active artboard), Edit (Undo, Redo), View (zoom, fit, actual size), an
// artboard chooser, and an Object menu built from the plug-ins' menu items, brought up to date
// by their owners before it shows. The title marks unsaved changes, and closing, quitting or
// opening another drawing asks first whether to save them.
//
// Runs on the GUI thread of a QApplication. The window owns its document and tells the host
// about it; the host and the loader belong to the caller and must outlive the window. While
// it lives, the window is the host's alert and repaint handler: alerts show as message boxes,
// and a plug-in's progress loop lets the window repaint and follow its size while the user's
// input to it is dropped (a close is refused with a message): the job holds the document.

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <set>

#include "document.h"

class QCheckBox;
class QComboBox;
class QMenu;
class QMessageBox;

namespace easel {

class Canvas;
class CupDialog;
class EaselHost;
class PluginLoader;
class PreflightDock;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `loader` may be null: then the Object menu stays empty.
    MainWindow(EaselHost& host, PluginLoader* loader, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Replaces the document with the file's. On failure returns false with a message naming
    // the file in `error`; the open document stays as it was.
    // What the file held that Easel did not fully handle is in openWarnings() afterwards.
    bool openFile(const QString& path, QString* error);
    const QStringList& openWarnings() const { return openWarnings_; }
    // Shows the last file's warnings, if any, in a message that does not block the window.
    void showOpenWarnings();
    // Writes by the file's extension: .svg the document, .png or .pdf a picture of the active
    // artboard. Anything else is refused with a message.
    bool saveFile(const QString& path, QString* error);
    // Whether the document has changes that are not saved as SVG.
    bool isModified() const;

    Document& document() { return *document_; }
    Canvas* canvas() const { return canvas_; }
    // The Object menu: the plug-ins' items, and the submenus they made for their groups.
    QMenu* objectMenu() const { return objectMenu_; }
    QComboBox* artboardChooser() const { return artboards_; }
    // Ticked: each job that commits a label also gets the label's cut line.
    QCheckBox* cutLineBox() const { return cutLine_; }
    // View > On the Cup...: made on first use, then shown again; null before.
    CupDialog* cupDialog() const { return cupDialog_; }
    QString fileName() const { return file_; }
    // The preflight list of the last job's label, hidden until a job commits one.
    PreflightDock* preflightDock() const { return preflight_; }
    // After a job: lists the preflight of every label that is not in `before` (the labels
    // before the job), when there is one.
    void showPreflight(const std::set<ArtId>& before);

public slots:
    void undo();
    void redo();
    // Rebuilds the Object menu from the host's menu groups and items.
    void rebuildObjectMenu();
    // Redraws the canvas and brings the artboard chooser and the edit actions up to date.
    void documentChanged();

    // Shows the selected Tessaly label on its cup.
    void showOnTheCup();

    // True while a plug-in's menu command runs.
    bool jobRunning() const { return jobRunning_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList openWarnings_;
    // Asks whether to save unsaved changes; false when the user cancels (or saving fails).
    bool maybeSave();
    bool save();
    void runJob(plugin::host::MenuItemHandle handle);
    void openFromDialog();
    bool saveFromDialog();
    void showError(const QString& text);
    void fillMenu(QMenu* menu, const QString& group);
    // Enables the menu's items (and its submenus') as their owners last said; with
    // `askPlugins` the owners are asked first.
    void updateMenuStates(QMenu* menu, bool askPlugins);
    void menusChanged();
    QStringList menuShape() const;
    void updateTitle();

    EaselHost& host_;
    PluginLoader* loader_;
    std::unique_ptr<Document> document_;
    QString file_;
    Canvas* canvas_ = nullptr;
    QMenu* objectMenu_ = nullptr;
    QComboBox* artboards_ = nullptr;
    QCheckBox* cutLine_ = nullptr;
    PreflightDock* preflight_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    CupDialog* cupDialog_ = nullptr;
    QMessageBox* busyBox_ = nullptr;
    QStringList builtShape_;
    bool rebuildPending_ = false;
    bool jobRunning_ = false;
    // The document's history mark when it was last opened or saved as SVG.
    uint64_t savedMark_ = 0;
};

// Easel's window mode: the application, the plug-ins of the Plug-ins folder beside the
// program, and the window with the first of `files` (an empty document without one; Easel
// holds one document at a time, as its host interface serves one). Returns the exit
// code.
int runWindow(int argc, char** argv, const QStringList& files);

}  // namespace easel
