// The installer window's scene against a stand-in installer: the list with its ticks, what
// the ticks call, and the way through the confirmation to the result pages and back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <QQmlContext>
#include <QVariantMap>

#include "fake_app.h"
#include "qml_scene.h"
#include "qml_widget.h"

// Outside any namespace, as Qt's resource initialiser requires.
static void initInstallerScenes() {
    // Registers the resources built from "qml" so that qrc:/qml/InstallerUI.qml can be found; load
    // calls it before every setSource, and repeating the call is harmless.
    Q_INIT_RESOURCE(qml);
}

namespace {

using tessaly::test::click;
using tessaly::test::findItem;
using tessaly::test::processEventsUntil;
using ::testing::ElementsAre;
using ::testing::Pair;

// One row of the installer's list. An empty `unavailable` leaves the row tickable; a non-empty one
// is shown as the reason, and the scene then refuses the tick and never calls toggle.
struct Installation {
    QString name;
    QString path;
    bool installed;
    QString unavailable = QString();
};

// The installer as the scene sees it. `disk` is what a look at the folders finds; the list is
// refreshed from it by findIllustrators, as the real installer does, and again after a run.
class FakeInstaller : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList illustrators READ illustrators NOTIFY illustratorsChanged)
    Q_PROPERTY(QString errorTitle MEMBER errorTitle NOTIFY errorsChanged)
    Q_PROPERTY(QString errorDescription MEMBER errorDescription NOTIFY errorsChanged)

public:
    // Built afresh from list_ on every read. The scene therefore always sees the keys name, path,
    // installed and unavailable for what was last found, not what is in `disk` now.
    QVariantList illustrators() const {
        QVariantList list;
        for (const Installation& i : list_) {
            list.append(QVariantMap{{"name", i.name},
                                    {"path", i.path},
                                    {"installed", i.installed},
                                    {"unavailable", i.unavailable}});
        }
        return list;
    }
    // Replaces the whole list with `disk` and emits so that the bindings read it again. Any ticks
    // made earlier are lost, which is how a run's fresh list can differ from the ticks that
    // started it.
    Q_INVOKABLE void findIllustrators() {
        ++finds;
        list_ = disk;
        emit illustratorsChanged();
    }
    // Every call is recorded, even one with an index out of range, so tests see exactly what the
    // scene asked for. Only an index in range changes list_: with two rows, toggle(5, true) is
    // recorded but changes nothing.
    Q_INVOKABLE void toggle(int idx, bool installed) {
        toggles.emplace_back(idx, installed);
        if (idx >= 0 && idx < static_cast<int>(list_.size())) {
            list_[idx].installed = installed;
        }
    }
    // Snapshots the ticks as the run sees them, then sets both error texts (empty on success) and
    // signals them before the disk changes. It then reloads the list from diskAfterRun, so the
    // page after a run shows what the run left and not the ticks.
    Q_INVOKABLE bool install() {
        ticksAtRun.clear();
        for (const Installation& i : list_) {
            ticksAtRun.push_back(i.installed);
        }
        errorTitle = succeed ? QString() : failureTitle;
        errorDescription = succeed ? QString() : failureDescription;
        emit errorsChanged();
        disk = diskAfterRun;
        findIllustrators();
        return succeed;
    }

    // Set by each test before load; findIllustrators copies `disk` into the list, and a run copies
    // diskAfterRun into `disk`.
    std::vector<Installation> disk;
    std::vector<Installation> diskAfterRun;
    bool succeed = true;
    QString failureTitle;
    QString failureDescription;
    QString errorTitle;
    QString errorDescription;

    // Records for the tests to read: finds counts refreshes, toggles keeps each toggle call in
    // order, and ticksAtRun stays empty until install runs.
    int finds = 0;
    std::vector<std::pair<int, bool>> toggles;
    std::vector<bool> ticksAtRun;

signals:
    void illustratorsChanged();
    void errorsChanged();

private:
    // What the scene sees; it stays empty until the first findIllustrators.
    std::vector<Installation> list_;
};

// Published to QML as "app". Its object properties are CONSTANT, so the scene binds to the window,
// about and installer objects once and never looks them up again.
class InstallerApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* window READ window CONSTANT)
    Q_PROPERTY(QObject* about READ about CONSTANT)
    Q_PROPERTY(QObject* pluginsInstaller READ pluginsInstaller CONSTANT)
    Q_PROPERTY(bool macStartedFromDMG MEMBER macStartedFromDMG CONSTANT)

public:
    QObject* window() { return &fakeWindow; }
    QObject* about() { return &fakeAbout; }
    QObject* pluginsInstaller() { return &installer; }
    Q_INVOKABLE void quit() { ++quits; }

    bool macStartedFromDMG = false;
    int quits = 0;
    tessaly::test::FakeWindow fakeWindow;
    tessaly::test::FakeAbout fakeAbout;
    FakeInstaller installer;
};

// One row ticked and one not, so a flipped tick on either row shows up.
const std::vector<Installation> kTwoFound = {
    {"Adobe Illustrator 2021 (Easel)", "/opt/easel", true},
    {"Adobe Illustrator 2020", "/opt/illustrator-2020", false},
};

// The contrast ratio of two colours as the web's accessibility guidelines define it.
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each channel is linearised (a straight line below 0.03928, a 2.4 power
    // curve above it) and then weighted, with green counting most.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The result runs from 1 (equal colours) to 21. White on black gives (1 + 0.05) / (0 + 0.05) =
    // 21; tests ask for at least 4.5, the guideline's minimum for normal text.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class InstallerScene : public ::testing::Test {
protected:
    // The context property must be set before setSource so that the scene's bindings find "app"
    // when they are created; the window is shown active so that keyboard focus can be tested.
    void load() {
        initInstallerScenes();
        view = std::make_unique<QmlWidget>(nullptr, nullptr);
        view->rootContext()->setContextProperty("app", &app);
        view->setSource(QUrl("qrc:/qml/InstallerUI.qml"));
        ASSERT_EQ(view->status(), QQuickWidget::Ready);
        view->resize(800, 500);
        ASSERT_TRUE(tessaly::test::showActive(*view));
        settle();
    }

    // Any QML warning logged during the test fails it.
    void TearDown() override { EXPECT_EQ(warnings.text(), ""); }

    QQuickItem* stack() { return findItem(view->rootObject(), "stack"); }
    // The page on top of the stack; pages beneath it are still alive.
    QQuickItem* page() { return stack()->property("currentItem").value<QQuickItem*>(); }
    // Waits for the page's fade and for the deferred focus of the page shown.
    void settle() {
        // "busy" is true while the stack's transition runs; the extra processEvents then delivers
        // focus that the page sets later.
        ASSERT_TRUE(processEventsUntil([&] { return !stack()->property("busy").toBool(); }));
        QCoreApplication::processEvents();
    }
    // An item of the page shown (pages beneath it hold items of the same names).
    QQuickItem* item(const QString& name) {
        // Searches only the page on top, because the pages beneath it hold items with the same
        // names and a search from the root could find theirs instead.
        QQuickItem* found = findItem(page(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString text(const QString& name) { return item(name)->property("text").toString(); }
    bool shown(const QString& name) { return item(name)->isVisible(); }
    // The checkbox named "tick" inside the row named installation<i>.
    QQuickItem* tick(int i) { return findItem(item(QString("installation%1").arg(i)), "tick"); }
    bool ticked(int i) { return tick(i)->property("checked").toBool(); }
    // Settles after the click, because most buttons push or pop a page.
    void press(const QString& name) {
        click(*view, item(name));
        settle();
    }

    InstallerApp app;
    tessaly::test::QmlWarnings warnings;
    std::unique_ptr<QmlWidget> view;
};

TEST_F(InstallerScene, StartsBySizingTheWindowAndListingTheInstallationsFound) {
    app.installer.disk = kTwoFound;
    load();

    EXPECT_THAT(app.fakeWindow.sizes, ElementsAre(QSize(800, 500)));
    EXPECT_EQ(app.installer.finds, 1);
    EXPECT_EQ(view->rootObject()->property("color").value<QColor>(), QColor("#303038"));
    EXPECT_EQ(text("selectorTitle"), "Tessaly Plugin Installer");
    EXPECT_EQ(text("version"), "Version 1.5.1");
    // 4.5 is the guideline's minimum contrast for normal text.
    EXPECT_GE(contrast(item("version")->property("color").value<QColor>(), QColor("#303038")), 4.5)
        << "the version can be read";
    EXPECT_TRUE(shown("selectHint"));
    EXPECT_FALSE(shown("noneFound"));
    EXPECT_FALSE(shown("dmgWarning"));
    EXPECT_FALSE(shown("filler"));
    EXPECT_TRUE(shown("installations"));
    EXPECT_EQ(tick(0)->property("text").toString(), "Adobe Illustrator 2021 (Easel)");
    EXPECT_EQ(findItem(item("installation1"), "path")->property("text").toString(),
              "/opt/illustrator-2020");
    EXPECT_TRUE(ticked(0));
    EXPECT_FALSE(ticked(1));
    EXPECT_TRUE(item("updateButton")->isEnabled());
    EXPECT_TRUE(item("updateButton")->hasActiveFocus());
    // Showing the ticks writes none of them back.
    EXPECT_TRUE(app.installer.toggles.empty());
}

TEST_F(InstallerScene, WithNothingFoundSaysSoAndOffersOnlyQuit) {
    load();

    // An empty `disk` leaves the list empty after the first find.
    EXPECT_TRUE(shown("noneFound"));
    EXPECT_EQ(text("noneFound"),
              "No Adobe Illustrator installations found. Please make sure you have Adobe "
              "Illustrator installed and try again.");
    EXPECT_EQ(item("noneFound")->property("color").value<QColor>(), QColor("#ed1d24"));
    EXPECT_TRUE(shown("filler"));
    EXPECT_FALSE(shown("selectHint"));
    EXPECT_FALSE(shown("installations"));
    EXPECT_TRUE(shown("version"));
    EXPECT_FALSE(item("updateButton")->isEnabled());

    press("quitButton");
    // Quit only counts here; the test process goes on.
    EXPECT_EQ(app.quits, 1);
}

TEST_F(InstallerScene, WarnsWhenStartedFromTheDiskImage) {
    app.macStartedFromDMG = true;
    load();
    EXPECT_TRUE(shown("dmgWarning"));
    EXPECT_EQ(item("dmgWarning")->property("color").value<QColor>(), QColor("#ed1d24"));
}

TEST_F(InstallerScene, ClickingTheTickOrAnywhereElseOnAnItemFlipsIt) {
    app.installer.disk = kTwoFound;
    load();

    // The first click unticks row 0; clicking the path text of row 1 ticks it, so the whole row
    // takes clicks.
    click(*view, tick(0));
    EXPECT_FALSE(ticked(0));
    click(*view, findItem(item("installation1"), "path"));
    EXPECT_TRUE(ticked(1));
    click(*view, tick(1));
    EXPECT_FALSE(ticked(1));

    // The order of the calls proves that each click reached the installer exactly once.
    EXPECT_THAT(app.installer.toggles, ElementsAre(Pair(0, false), Pair(1, true), Pair(1, false)));
}

TEST_F(InstallerScene, AnUnavailableInstallationShowsWhyAndCannotBeTicked) {
    app.installer.disk = {kTwoFound[0],
                          {"Adobe Illustrator 2020", "/opt/illustrator-2020", false,
                           "This copy of Tessaly has no plug-in for Illustrator 2020 "
                           "(tessaly-2020.aip is missing)."}};
    load();

    EXPECT_FALSE(findItem(item("installation0"), "unavailable")->isVisible());
    const QQuickItem* reason = findItem(item("installation1"), "unavailable");
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->property("text").toString(),
              "This copy of Tessaly has no plug-in for Illustrator 2020 (tessaly-2020.aip is "
              "missing).");
    // Both ways of clicking are tried on the unavailable row; an empty toggles shows that neither
    // reached the installer.
    click(*view, tick(1));
    click(*view, findItem(item("installation1"), "path"));
    EXPECT_FALSE(ticked(1));
    EXPECT_TRUE(app.installer.toggles.empty());
}

TEST_F(InstallerScene, CancellingTheConfirmationKeepsTheTicks) {
    app.installer.disk = kTwoFound;
    load();
    click(*view, tick(1));

    press("updateButton");
    EXPECT_EQ(text("beforeTitle"), "Before we start");
    EXPECT_TRUE(item("continueButton")->hasActiveFocus());
    press("cancelButton");

    EXPECT_TRUE(shown("selectorTitle"));
    EXPECT_TRUE(ticked(0));
    EXPECT_TRUE(ticked(1));
    // Still empty, so install never ran.
    EXPECT_TRUE(app.installer.ticksAtRun.empty());
}

TEST_F(InstallerScene, ASuccessfulRunEndsOnAFreshListAsFoundOnDisk) {
    app.installer.disk = kTwoFound;
    // What the run leaves on disk differs from the ticks, so the fresh list shows which it read.
    app.installer.diskAfterRun = {{kTwoFound[0].name, kTwoFound[0].path, false},
                                  {kTwoFound[1].name, kTwoFound[1].path, false}};
    load();
    click(*view, tick(1));

    press("updateButton");
    press("continueButton");

    // Row 1's click turned its false into true; install saw both ticks as they were when the run
    // started.
    EXPECT_THAT(app.installer.ticksAtRun, ElementsAre(true, true));
    EXPECT_EQ(text("resultTitle"), "Plugins installation updated");
    EXPECT_TRUE(item("okButton")->hasActiveFocus());

    press("okButton");
    EXPECT_EQ(stack()->property("depth").toInt(), 2);
    EXPECT_TRUE(shown("selectorTitle"));
    // Both rows are unticked because the list was reloaded from diskAfterRun, which differs from
    // the ticks.
    EXPECT_FALSE(ticked(0));
    EXPECT_FALSE(ticked(1));
    EXPECT_TRUE(item("updateButton")->hasActiveFocus());
}

TEST_F(InstallerScene, AFailedRunShowsWhatWentWrongThenTheList) {
    app.installer.disk = kTwoFound;
    app.installer.diskAfterRun = kTwoFound;
    app.installer.succeed = false;
    app.installer.failureTitle = "Installation has been cancelled.";
    app.installer.failureDescription = "Please try again and give the permissions.";
    load();

    press("updateButton");
    press("continueButton");

    EXPECT_EQ(text("resultTitle"), "Installation failed");
    EXPECT_EQ(text("errorTitle"), "Installation has been cancelled.");
    EXPECT_TRUE(item("errorTitle")->property("font").value<QFont>().bold());
    EXPECT_EQ(text("errorDescription"), "Please try again and give the permissions.");

    press("okButton");
    EXPECT_TRUE(shown("selectorTitle"));
    // After a failed run the list is reloaded from diskAfterRun, here the same as before the run,
    // so the ticks are the ones found at the start.
    EXPECT_TRUE(ticked(0));
    EXPECT_FALSE(ticked(1));
}

// Return and Enter press the focused button, as Space does, all the way through a run; the
// focused button, and only it, wears the focus ring.
TEST_F(InstallerScene, ReturnPressesTheFocusedButton) {
    app.installer.disk = kTwoFound;
    app.installer.diskAfterRun = kTwoFound;
    load();
    auto ring = [&](const char* button) {
        return findItem(item(button), "focusRing")->isVisible();
    };
    EXPECT_TRUE(ring("updateButton"));
    EXPECT_FALSE(ring("quitButton"));

    // No button was clicked; Return reaches the button that has focus after load.
    QTest::keyClick(view.get(), Qt::Key_Return);
    settle();
    EXPECT_EQ(text("beforeTitle"), "Before we start");
    EXPECT_TRUE(ring("continueButton"));
    EXPECT_FALSE(ring("cancelButton"));

    // KeypadModifier makes this the keypad's Enter key, not Return.
    QTest::keyClick(view.get(), Qt::Key_Enter, Qt::KeypadModifier);
    settle();
    EXPECT_EQ(app.installer.ticksAtRun.size(), 2u) << "Continue ran the installation";
    EXPECT_EQ(text("resultTitle"), "Plugins installation updated");

    QTest::keyClick(view.get(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(shown("selectorTitle"));
    // Return on the result page's OK went back to the list, not to quit.
    EXPECT_EQ(app.quits, 0);

    // The ring follows the focus; Return then presses that button.
    item("quitButton")->forceActiveFocus();
    EXPECT_TRUE(ring("quitButton"));
    EXPECT_FALSE(ring("updateButton"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    // No settle is needed: quit only counts and changes no page.
    EXPECT_EQ(app.quits, 1);
}

// A list longer than its view keeps a scroll bar on show; a short one shows none.
TEST_F(InstallerScene, ALongListShowsThatItScrolls) {
    // Looks among the list's direct children for a vertical scroll bar; returns null if there is
    // none.
    auto verticalBar = [&]() -> QQuickItem* {
        for (QQuickItem* child : item("installations")->childItems()) {
            if (child->inherits("QQuickScrollBar") &&
                child->property("orientation").toInt() == Qt::Vertical) {
                return child;
            }
        }
        return nullptr;
    };
    // Twelve rows are more than fit in the 500 px window.
    for (int i = 0; i < 12; ++i) {
        app.installer.disk.push_back(
            {QString("Adobe Illustrator 20%1").arg(10 + i), QString("/opt/ai-%1").arg(i), false});
    }
    load();
    QQuickItem* bar = verticalBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The bar may fade in, so the test waits until it is mostly opaque rather than reading its
    // opacity at once.
    EXPECT_TRUE(tessaly::test::processEventsUntil([&] { return bar->opacity() > 0.5; }))
        << "opacity " << bar->opacity();
    // A size below 1 means that only part of the list is in view.
    EXPECT_LT(bar->property("size").toDouble(), 1.0);
    // The items leave the bar room.
    QQuickItem* first = item("installation0");
    // The right edge of the first row must not reach past the bar's left edge.
    EXPECT_LE(first->mapToScene(QPointF(first->width(), 0)).x(), bar->mapToScene(QPointF()).x());

    app.installer.disk = kTwoFound;
    // A direct call stands in for a refresh by the installer and shrinks the list to two rows.
    app.installer.findIllustrators();
    EXPECT_TRUE(tessaly::test::processEventsUntil([&] {
        return !bar->isVisible() || bar->opacity() == 0.0;
    })) << "two installations need no bar";
}

}  // namespace

#include "installer_screens_test.moc"
