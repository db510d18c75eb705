/*
 * Backs each QML-facing property with a public field or a recording setter, so a test can set
 * state and then see what the screens wrote or called. Fields are set directly and announced in
 * groups through answer() and inform(), while the three setters append to writes and emit their
 * own signal. The Q_INVOKABLE methods append their names to calls. The owned CupChooser is wired
 * both ways in the constructor, and the small window, about and updates objects record resizes and
 * check requests.
 */
#pragma once

// A stand-in for the job controller as the scenes see it ("app"): every property the screens
// read can be set by a test, and every write and call from the screens is recorded. The
// settings are the real ones (point the store at a test folder first).

#include <vector>

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include "cup_chooser.h"
#include "label_dimensions.h"
#include "settings.h"

namespace tessaly::test {

// Each resize from a screen is appended to sizes in call order.
class FakeWindow : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void resize(int w, int h) { sizes.push_back(QSize(w, h)); }
    std::vector<QSize> sizes;
};

class FakeAbout : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool betaVersion MEMBER betaVersion CONSTANT)
    Q_PROPERTY(int year READ year CONSTANT)
public:
    QString version() const { return "1.5.1"; }
    int year() const { return 2021; }
    bool betaVersion = false;
};

// Status is changed only through setStatus, which emits even when the text does not change.
class FakeUpdates : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString urlUpdate MEMBER urlUpdate CONSTANT)
public:
    QString status() const { return status_; }
    void setStatus(const QString& status) {
        status_ = status;
        emit statusChanged();
    }
    // Counts requests; no checking happens.
    Q_INVOKABLE void startChecking() { ++checks; }

    QString urlUpdate = "https://example.org/tessaly-update";
    int checks = 0;

signals:
    void statusChanged();

private:
    // Starts as "none" until a test sets a status.
    QString status_ = "none";
};

class FakeApp : public QObject {
    // About 0.3528 mm per point, so a figure in millimetres divided by kMm gives points: 80 mm /
    // kMm ≈ 226.8 pt.
    static constexpr double kMm = 25.4 / 72;  // millimetres per point

    Q_OBJECT
    Q_PROPERTY(QObject* window READ window CONSTANT)
    Q_PROPERTY(Settings* settings READ settings CONSTANT)
    Q_PROPERTY(QObject* updates READ updates CONSTANT)
    Q_PROPERTY(QObject* about READ about CONSTANT)
    Q_PROPERTY(QUrl systemFolderUrl READ systemFolderUrl CONSTANT)
    Q_PROPERTY(double labelWidth MEMBER labelWidth NOTIFY infoChanged)
    Q_PROPERTY(double labelHeight MEMBER labelHeight NOTIFY infoChanged)
    Q_PROPERTY(double unitScale MEMBER unitScale NOTIFY infoChanged)
    Q_PROPERTY(QString unitName MEMBER unitName NOTIFY infoChanged)
    Q_PROPERTY(double diameterTop READ diameterTop WRITE setDiameterTop NOTIFY diameterTopChanged)
    Q_PROPERTY(double diameterBottom READ diameterBottom WRITE setDiameterBottom NOTIFY
                   diameterBottomChanged)
    Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(bool flat MEMBER flat NOTIFY statusChanged)
    Q_PROPERTY(bool overlaps MEMBER overlaps NOTIFY statusChanged)
    Q_PROPERTY(double circumference MEMBER circumference NOTIFY statusChanged)
    Q_PROPERTY(QString error MEMBER error NOTIFY statusChanged)
    Q_PROPERTY(QVariantMap dimensions READ dimensions NOTIFY statusChanged)
    Q_PROPERTY(QObject* cups READ cups CONSTANT)

public:
    // The real "Cup" list over two cups, wired as the controller wires it: a choice writes both
    // diameters, and every diameter written is shown.
    FakeApp() {
        // Top is written before bottom and each setter emits, so the chooser is told twice and the
        // first time sees the new top with the old bottom.
        connect(&cupChooser, &CupChooser::chosen, this, [this](double top, double bottom) {
            setDiameterTop(top);
            setDiameterBottom(bottom);
        });
        // Reads the stored values at call time, so both connections pass whatever the pair is
        // right then.
        const auto follow = [this] { cupChooser.showDiameters(diameterTop_, diameterBottom_); };
        connect(this, &FakeApp::diameterTopChanged, &cupChooser, follow);
        connect(this, &FakeApp::diameterBottomChanged, &cupChooser, follow);
    }
    QObject* cups() { return &cupChooser; }

    QVariantMap dimensions() const {
        // Worked out afresh on each read from the current fields; QML reads it again only on
        // statusChanged.
        return labelDimensions(labelWidth, labelHeight, diameterTop_, diameterBottom_, alignment_);
    }
    QObject* window() { return &fakeWindow; }
    Settings* settings() { return &realSettings; }
    // Setting withUpdates to false makes the property null, for screens shown without an update
    // checker.
    QObject* updates() { return withUpdates ? &fakeUpdates : nullptr; }
    QObject* about() { return &fakeAbout; }
    QUrl systemFolderUrl() const { return QUrl::fromLocalFile("/tmp/Tessaly"); }

    double diameterTop() const { return diameterTop_; }
    void setDiameterTop(double v) {
        // Recorded and announced on every call, even when the value is unchanged.
        writes.push_back({"diameterTop", v});
        diameterTop_ = v;
        emit diameterTopChanged();
    }
    double diameterBottom() const { return diameterBottom_; }
    void setDiameterBottom(double v) {
        writes.push_back({"diameterBottom", v});
        diameterBottom_ = v;
        emit diameterBottomChanged();
    }
    int alignment() const { return alignment_; }
    void setAlignment(int v) {
        writes.push_back({"alignment", v});
        alignment_ = v;
        emit alignmentChanged();
    }

    // As the controller after a reply: everything at once, announced together.
    void answer(bool isFlat, bool overlapping, double wrap, const QString& errorText = "") {
        // All four fields are set before the one signal, so listeners never see half of a reply.
        flat = isFlat;
        overlaps = overlapping;
        circumference = wrap;
        error = errorText;
        emit statusChanged();
    }
    void inform(double width, double height, double scale, const QString& unit) {
        labelWidth = width;
        labelHeight = height;
        unitScale = scale;
        unitName = unit;
        emit infoChanged();
    }

    Q_INVOKABLE void quit() { calls.push_back("quit"); }
    Q_INVOKABLE void requestInformation() { calls.push_back("requestInformation"); }
    // Logs the call and returns commitConfirmed, which a test sets to false for a refused commit.
    Q_INVOKABLE bool commit() {
        calls.push_back("commit");
        return commitConfirmed;
    }

    double labelWidth = 0;
    double labelHeight = 0;
    double unitScale = 1.0;
    // Placeholder unit until inform() supplies one.
    QString unitName = "??";
    bool flat = false;
    bool overlaps = false;
    double circumference = 0;
    QString error;

    bool commitConfirmed = true;
    bool withUpdates = true;
    // Property name and value of each write from the screens, in order.
    std::vector<std::pair<QString, QVariant>> writes;
    std::vector<QString> calls;
    FakeWindow fakeWindow;
    FakeAbout fakeAbout;
    FakeUpdates fakeUpdates;
    // The real settings class, so its store must point at a test folder before use.
    Settings realSettings;
    // Figures in points, from millimetres.
    CupChooser cupChooser{{{"8oz", "8 oz hot cup", 80 / kMm, 56 / kMm, 92 / kMm},
                           {"16oz-cold", "16 oz cold cup", 90 / kMm, 58 / kMm, 140 / kMm}}};

signals:
    void infoChanged();
    void statusChanged();
    void diameterTopChanged();
    void diameterBottomChanged();
    void alignmentChanged();

private:
    // Both diameters start at 1 point and are written only through the setters.
    double diameterTop_ = 1.0;
    double diameterBottom_ = 1.0;
    int alignment_ = 0;
};

}  // namespace tessaly::test
