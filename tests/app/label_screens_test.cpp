// The label window's scenes against a stand-in controller: what they show, in the document's
// unit, and what they write and call as the user works with them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "case_name.h"
#include "fake_app.h"
#include "qml_scene.h"
#include "qml_widget.h"
#include "settings.h"

// Outside any namespace, as Qt's resource initialiser requires.
static void initScenes() {
    // Registers the resources built from "qml"; each load calls it before setSource.
    Q_INIT_RESOURCE(qml);
}

namespace {

using tessaly::test::click;
using tessaly::test::FakeApp;
using tessaly::test::findItem;
using tessaly::test::typeInto;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// 25.4 mm to the inch over 72 points to the inch, about 0.35278 mm per point.
constexpr double kMillimetresPerPoint = 25.4 / 72;

// How the value labels write a number: QML's "%1".arg(), which formats as Qt's arg() does.
QString numberText(double value) {
    // The expected texts are produced by the same formatting the labels use, not written out by
    // hand, so the tests do not depend on how many digits arg() keeps.
    return QString("%1").arg(value);
}

// Receives the URLs the scenes hand to the system's default handler, which is not started.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Routes the three schemes to this object's open slot, so nothing is started outside the test.
    // The destructor removes the routes, so no URL reaches a destroyed object.
    OpenedUrls() {
        for (const char* scheme : {"file", "http", "https"}) {
            QDesktopServices::setUrlHandler(scheme, this, "open");
        }
    }
    ~OpenedUrls() override {
        for (const char* scheme : {"file", "http", "https"}) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }
    std::vector<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

// Opens the store in a folder of the test's own before the stand-in opens its settings.
struct SettingsFolder {
    // Points the user-scope native store at the temporary folder. This must run before FakeApp is
    // built, so that its settings never read or write the real store.
    SettingsFolder() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    }
    // Where the store keeps the organisation and application named here, inside the temporary
    // folder.
    QString file() const { return dir.filePath("Quillmoor/Tessaly.conf"); }
    QTemporaryDir dir;
};

class Scene : public ::testing::Test {
protected:
    // Loads qrc:/qml/<file> with the stand-in as "app" and shows it, 600 x 520.
    void load(const QString& file) {
        // Same order as above: context property first, then source, size and an active show so
        // keys reach the fields.
        initScenes();
        view = std::make_unique<QmlWidget>(nullptr, nullptr);
        view->rootContext()->setContextProperty("app", &app);
        view->setSource(QUrl("qrc:/qml/" + file));
        ASSERT_EQ(view->status(), QQuickWidget::Ready);
        view->resize(600, 520);
        ASSERT_TRUE(tessaly::test::showActive(*view));
    }

    void TearDown() override { EXPECT_EQ(warnings.text(), ""); }

    QQuickItem* item(const QString& name) {
        QQuickItem* found = findItem(view->rootObject(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString text(const QString& name) { return item(name)->property("text").toString(); }
    bool shown(const QString& name) { return item(name)->isVisible(); }
    // The text input named "numberInput" inside the named length field.
    QQuickItem* field(const char* name) { return findItem(item(name), "numberInput"); }
    QString fieldText(const char* name) { return field(name)->property("text").toString(); }
    // The item that the loader named "page" holds now; switching pages replaces it.
    QQuickItem* page() { return item("page")->property("item").value<QQuickItem*>(); }

    // The order of members matters. `settings` is built first, so the store's path is set before
    // `app` opens its settings; `view` is destroyed first, while the `app` it refers to still
    // exists.
    SettingsFolder settings;
    FakeApp app;
    tessaly::test::QmlWarnings warnings;
    std::unique_ptr<QmlWidget> view;
};

TEST_F(Scene, StartsBySizingTheWindowAskingThePluginAndCheckingForUpdates) {
    load("PluginUI.qml");

    EXPECT_THAT(app.fakeWindow.sizes, ElementsAre(QSize(600, 520)));
    // At start the scene asks the controller for information only once and calls nothing else.
    EXPECT_THAT(app.calls, ElementsAre("requestInformation"));
    EXPECT_EQ(app.fakeUpdates.checks, 1);
    EXPECT_EQ(text("pageTitle"), "Tessaly Maker");
    EXPECT_EQ(view->rootObject()->property("color").value<QColor>(), QColor("#303038"));
}

TEST_F(Scene, StartsCleanlyWithoutAnUpdateChecker) {
    app.withUpdates = false;
    load("PluginUI.qml");
    EXPECT_THAT(app.calls, ElementsAre("requestInformation"));
    EXPECT_FALSE(shown("bannerLabel"));
}

TEST_F(Scene, ShowsPlaceholdersUntilThePluginHasAnswered) {
    load("PluginUI.qml");

    EXPECT_EQ(text("widthValue"), "0");
    EXPECT_EQ(text("heightValue"), "0");
    EXPECT_EQ(text("widthUnit"), "??");
    EXPECT_EQ(text("heightUnit"), "??");
    EXPECT_EQ(fieldText("topDiameter"), "1");
    EXPECT_EQ(fieldText("bottomDiameter"), "1");
}

TEST_F(Scene, ShowsLengthsInTheDocumentUnit) {
    load("PluginUI.qml");
    // Sizes are given in points, together with the document's units per point and the unit's name:
    // 314.15 pt becomes 314.15 * 0.35278, about 110.83 mm.
    app.inform(314.15, 100, kMillimetresPerPoint, "mm");
    app.setDiameterTop(120);
    app.setDiameterBottom(100);
    app.answer(false, false, 376.99);

    EXPECT_EQ(text("widthValue"), numberText(314.15 * kMillimetresPerPoint));
    EXPECT_EQ(text("heightValue"), numberText(100 * kMillimetresPerPoint));
    EXPECT_EQ(text("widthUnit"), "mm");
    // 120 pt * 0.35278 = 42.3333 mm, shown as 42.333; 100 pt = 35.2778 mm, shown as 35.278. The
    // fields keep three decimals where the value labels use numberText.
    EXPECT_EQ(fieldText("topDiameter"), "42.333");
    EXPECT_EQ(fieldText("bottomDiameter"), "35.278");
    EXPECT_EQ(item("topDiameter")->property("units").toString(), "mm");
    EXPECT_EQ(text("circumference"), numberText(376.99 * kMillimetresPerPoint));
}

TEST_F(Scene, EachEditWritesTheControllerOnceInPoints) {
    load("PluginUI.qml");
    app.inform(314.15, 100, kMillimetresPerPoint, "mm");
    // Clears the writes made while informing, so that only the edits below are counted.
    app.writes.clear();

    typeInto(*view, field("topDiameter"), "80");
    QTest::keyClick(view.get(), Qt::Key_Return);
    typeInto(*view, field("bottomDiameter"), "60.5");
    QTest::keyClick(view.get(), Qt::Key_Tab);  // leaving the field commits too
    item("alignment")->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_Down);

    // One write for each commit: Return for the top field, Tab for the bottom one and the Down key
    // for the list. Typing alone writes nothing.
    ASSERT_EQ(app.writes.size(), 3u);
    EXPECT_EQ(app.writes[0].first, "diameterTop");
    // The writes are in points: 80 mm / 0.35278 is about 226.77 pt.
    EXPECT_DOUBLE_EQ(app.writes[0].second.toDouble(), 80 / kMillimetresPerPoint);
    EXPECT_EQ(app.writes[1].first, "diameterBottom");
    EXPECT_DOUBLE_EQ(app.writes[1].second.toDouble(), 60.5 / kMillimetresPerPoint);
    // Down moves the list from index 0 to 1, and the index is written as it stands.
    EXPECT_THAT(app.writes[2], Pair(QString("alignment"), QVariant(1)));
    EXPECT_EQ(item("alignment")->property("displayText").toString(), "Cone Center");
}

TEST_F(Scene, TheLabelPageFitsTheWindowWithItsMargin) {
    load("PluginUI.qml");
    app.inform(314.15, 100, kMillimetresPerPoint, "mm");
    app.setDiameterTop(80);
    app.setDiameterBottom(60);
    app.answer(false, true, 300);
    // Each item must keep 16 px clear of the right and bottom edges of the 600 x 520 window.
    for (const char* name : {"cancelButton", "commitButton", "circumferenceRow"}) {
        QQuickItem* it = item(name);
        const QRectF box = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
        EXPECT_LE(box.bottom(), 520 - 16) << name;
        EXPECT_LE(box.right(), 600 - 16) << name;
    }
    // The sector's rows fill the status column, whose width the rows above set; below them
    // there is still room for the buttons.
    QQuickItem* sector = item("sectorRows");
    ASSERT_TRUE(sector->isVisible());
    const QRectF rows = sector->mapRectToScene(QRectF(0, 0, sector->width(), sector->height()));
    QQuickItem* cancel = item("cancelButton");
    // The bottom of the sector rows lies above the top of the cancel button.
    EXPECT_LT(rows.bottom(), cancel->mapToScene(QPointF(0, 0)).y());
}

TEST_F(Scene, TheAlignmentListOffersTheThreeEdgesAndFollowsTheController) {
    load("PluginUI.qml");
    QQuickItem* list = item("alignment");
    EXPECT_EQ(list->property("model").toStringList(),
              QStringList({"Cone Top", "Cone Center", "Cone Bottom"}));
    // The controller's value drives the list's choice; it is not only written by it.
    app.setAlignment(2);
    EXPECT_EQ(list->property("displayText").toString(), "Cone Bottom");
}

// A cup of the list fills in both diameters; a diameter typed afterwards is no cup's, and the
// list says so.
TEST_F(Scene, TheCupListFillsInBothDiametersAndFollowsTyping) {
    load("PluginUI.qml");
    app.inform(314.15, 100, kMillimetresPerPoint, "mm");
    QQuickItem* list = item("cup");
    EXPECT_EQ(list->property("model").toStringList(),
              QStringList({"Custom", "8 oz hot cup", "16 oz cold cup"}));
    EXPECT_EQ(list->property("displayText").toString(), "Cup: Custom");
    app.writes.clear();

    // The open list's choices are placed in the window's overlay, not under the list, so they are
    // found from the content item once laid out.
    click(*view, list);
    QQuickItem* overlay = view->quickWindow()->contentItem();
    QQuickItem* choice = nullptr;
    ASSERT_TRUE(tessaly::test::processEventsUntil([&] {
        choice = findItem(overlay, "choice1");
        return choice != nullptr && choice->isVisible() && choice->height() > 0;
    }));
    click(*view, choice);
    // Index 0 is "Custom", so choice1 is the 8 oz cup; it writes 80 and then 56 mm, both converted
    // to points.
    ASSERT_EQ(app.writes.size(), 2u);
    EXPECT_EQ(app.writes[0].first, "diameterTop");
    EXPECT_DOUBLE_EQ(app.writes[0].second.toDouble(), 80 / kMillimetresPerPoint);
    EXPECT_EQ(app.writes[1].first, "diameterBottom");
    EXPECT_DOUBLE_EQ(app.writes[1].second.toDouble(), 56 / kMillimetresPerPoint);
    EXPECT_EQ(fieldText("topDiameter"), "80");
    EXPECT_EQ(fieldText("bottomDiameter"), "56");
    EXPECT_EQ(list->property("displayText").toString(), "Cup: 8 oz hot cup");

    typeInto(*view, field("topDiameter"), "82");
    QTest::keyClick(view.get(), Qt::Key_Return);
    // 82 mm matches no cup, so the list falls back to Custom.
    EXPECT_EQ(list->property("displayText").toString(), "Cup: Custom");
    typeInto(*view, field("topDiameter"), "90");
    QTest::keyClick(view.get(), Qt::Key_Return);
    typeInto(*view, field("bottomDiameter"), "58");
    QTest::keyClick(view.get(), Qt::Key_Return);
    // 90 over 58 mm are the diameters of the 16 oz cup, so the list picks that cup by itself.
    EXPECT_EQ(list->property("displayText").toString(), "Cup: 16 oz cold cup")
        << "typed diameters that are a cup's show that cup";
}

// Counts the pixels of `image` inside `box` that stand out from `background`: the strokes of
// whatever is drawn there.
int inkWithin(const QImage& image, const QRect& box, QColor background) {
    // The box is clamped to the image. Each pixel counts as ink when its summed RGB distance from
    // the background is over 120: white on #26252b gives 217 + 218 + 212 = 647.
    int ink = 0;
    for (int y = std::max(box.top(), 0); y <= std::min(box.bottom(), image.height() - 1); ++y) {
        for (int x = std::max(box.left(), 0); x <= std::min(box.right(), image.width() - 1); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - background.red()) +
                                 std::abs(c.green() - background.green()) +
                                 std::abs(c.blue() - background.blue());
            ink += distance > 120 ? 1 : 0;
        }
    }
    return ink;
}

// The list opens as a user opens it, with a click, and each of its rows shows its text.
TEST_F(Scene, TheAlignmentListOpensWithItsThreeChoicesDrawn) {
    load("PluginUI.qml");
    click(*view, item("alignment"));
    QQuickItem* overlay = view->quickWindow()->contentItem();
    // Waits until the last row exists, is visible and has been given a height.
    ASSERT_TRUE(tessaly::test::processEventsUntil([&] {
        QQuickItem* last = findItem(overlay, "choice2");
        return last != nullptr && last->isVisible() && last->height() > 0;
    }));
    // Drawn once the popup has opened: past its opening transition, if the style gives it one.
    QObject* popup = item("alignment")->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(
        tessaly::test::processEventsUntil([&] { return popup->property("opened").toBool(); }));
    // Grabbed only once the popup reports that it has opened, so no partly faded frame is
    // measured.
    const QImage picture = view->grabFramebuffer();
    const QStringList texts = {"Cone Top", "Cone Center", "Cone Bottom"};
    for (int i = 0; i < 3; ++i) {
        QQuickItem* row = findItem(overlay, QString("choice%1").arg(i));
        ASSERT_NE(row, nullptr) << i;
        QQuickItem* label = findItem(row, "choiceText");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->property("text").toString(), texts[i]);
        EXPECT_GE(label->height(), 12) << texts[i].toStdString() << " has room for its text";
        const QRect box =
            label->mapRectToScene(QRectF(0, 0, label->width(), label->height())).toAlignedRect();
        // A highlighted row is drawn on a different colour, so ink is measured against the
        // background of that row.
        const QColor background =
            row->property("highlighted").toBool() ? QColor("#e5c501") : QColor("#26252b");
        // More than 20 pixels of ink means that some text was drawn in the label's box.
        EXPECT_GT(inkWithin(picture, box, background), 20)
            << texts[i].toStdString() << " is not drawn in " << box.x() << "," << box.y() << " "
            << box.width() << "x" << box.height();
    }
    // Choosing a row writes it and closes the list.
    click(*view, findItem(overlay, "choice1"));
    // The only write is the index chosen; the rows then go away as the popup closes.
    EXPECT_THAT(app.writes, ElementsAre(Pair(QString("alignment"), QVariant(1))));
    EXPECT_TRUE(tessaly::test::processEventsUntil([&] {
        QQuickItem* row = findItem(overlay, "choice1");
        return row == nullptr || !row->isVisible();
    }));
}

// One case of a typed length: the document's unit and its units per point, the text typed, the
// points expected (negative for a refusal) and part of the refusal text.
struct TypedLength {
    const char* name;
    const char* unit;  // the document's
    double scale;      // its units per point
    const char* typed;
    double expectedPoints;  // < 0: refused, nothing written
    const char* refusal;    // part of the text shown when refused
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const TypedLength& c, std::ostream* out) {
    *out << c.name;
}

class TypedUnit : public Scene, public ::testing::WithParamInterface<TypedLength> {};

// A unit typed with the number is converted into the document's, or refused plainly; never
// dropped.
TEST_P(TypedUnit, IsConvertedOrRefusedPlainly) {
    const TypedLength& c = GetParam();
    load("PluginUI.qml");
    // The document's unit and scale come from the case, so each unit can stand as the document's
    // own.
    app.inform(314.15, 100, c.scale, c.unit);
    app.writes.clear();
    // Kept to check that leaving a refused field shows the stored value again.
    const QString before = fieldText("topDiameter");

    typeInto(*view, field("topDiameter"), c.typed);
    // Units are letters, so the field must accept more than digits.
    EXPECT_EQ(fieldText("topDiameter"), c.typed) << "the unit could be typed";
    QTest::keyClick(view.get(), Qt::Key_Return);

    QQuickItem* refusal = findItem(item("topDiameter"), "refusal");
    ASSERT_NE(refusal, nullptr);
    // Only cases with a negative point value are refused; the rest are checked for a single write
    // within 0.001 pt.
    if (c.expectedPoints >= 0) {
        ASSERT_EQ(app.writes.size(), 1u);
        EXPECT_EQ(app.writes[0].first, "diameterTop");
        EXPECT_NEAR(app.writes[0].second.toDouble(), c.expectedPoints, 1e-3);
        EXPECT_FALSE(refusal->isVisible());
        return;
    }
    EXPECT_TRUE(app.writes.empty());
    EXPECT_TRUE(refusal->isVisible());
    EXPECT_THAT(findItem(refusal, "refusalText")->property("text").toString().toStdString(),
                HasSubstr(c.refusal));
    EXPECT_EQ(fieldText("topDiameter"), c.typed) << "kept for the user to mend";
    // Typing again takes the refusal away; leaving the field shows the value again.
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    EXPECT_FALSE(refusal->isVisible());
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_EQ(fieldText("topDiameter"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, TypedUnit,
    ::testing::Values(
        TypedLength{"centimetres_in_millimetres", "mm", kMillimetresPerPoint, "8cm",
                    80 / kMillimetresPerPoint, ""},
        TypedLength{"inches_with_a_blank", "mm", kMillimetresPerPoint, "3.5 in", 252, ""},
        TypedLength{"the_documents_own_unit", "mm", kMillimetresPerPoint, "80mm",
                    80 / kMillimetresPerPoint, ""},
        TypedLength{"capitals", "cm", kMillimetresPerPoint / 10, "72PT", 72, ""},
        TypedLength{"points_in_inches", "in", 1.0 / 72, "36pt", 36, ""},
        TypedLength{"not_a_length", "mm", kMillimetresPerPoint, "8kg", -1,
                    "\"kg\" is not a unit of length"},
        TypedLength{"an_unknown_document_unit", "??", 1, "8cm", -1, "cannot convert cm"}),
    tessaly::test::caseName);

// One controller reply and the label type and overlap text expected for it.
struct StatusCase {
    const char* name;
    bool flat;
    bool overlaps;
    const char* type;
    const char* overlapText;
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

class Status : public Scene, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Status, ShowsTheLabelTypeAndOverlap) {
    const StatusCase& c = GetParam();
    load("PluginUI.qml");
    app.inform(314.15, 100, kMillimetresPerPoint, "mm");
    // The reply gives flat, overlaps and the circumference in points.
    app.answer(c.flat, c.overlaps, 300);

    EXPECT_EQ(text("statusCaption"), "Status");
    EXPECT_EQ(item("statusCaption")->property("color").value<QColor>(), QColor("white"));
    EXPECT_EQ(text("labelType"), c.type);
    EXPECT_EQ(text("overlaps"), c.overlapText);
    EXPECT_FALSE(shown("errorText"));
}

// A flat reply reads "Cylindrical"; otherwise the label is "Conical", and overlaps alone decides
// YES or NO.
INSTANTIATE_TEST_SUITE_P(Replies, Status,
                         ::testing::Values(StatusCase{"cone", false, false, "Conical", "NO"},
                                           StatusCase{"cylinder", true, false, "Cylindrical", "NO"},
                                           StatusCase{"overlapping", false, true, "Conical",
                                                      "YES"}),
                         tessaly::test::caseName);

// A 120 x 60 mm label on a cup 80 and 60 mm across, fitted to the middle: the rims lie
// 60 * 80 / 20 = 240 and 180 mm from the apex, and the label opens 120 / 210 rad.
TEST_F(Scene, TheSectorRowsShowTheConesFiguresInTheDocumentsUnit) {
    load("PluginUI.qml");
    // Points per millimetre, about 2.8346, so that 120 * mm is 120 mm in points.
    const double mm = 1 / kMillimetresPerPoint;
    app.inform(120 * mm, 60 * mm, kMillimetresPerPoint, "mm");
    app.setDiameterTop(80 * mm);
    app.setDiameterBottom(60 * mm);
    app.setAlignment(1);
    // With alignment 1 the circumference is the middle diameter's: (80 + 60) / 2 = 70 mm, times
    // pi.
    app.answer(false, false, 70 * M_PI * mm);

    EXPECT_TRUE(shown("sectorRows"));
    // The slant is the label's 60 mm height, and the radii differ by 10 mm, so apex distances of
    // 240 and 180 follow. The angle of 120 / 210 rad is 0.5714 rad = 32.74 degrees, and the height
    // is sqrt(60^2 - 10^2) = 59.16 mm.
    EXPECT_EQ(text("outerRadius"), "240.00 mm");
    EXPECT_EQ(text("innerRadius"), "180.00 mm");
    EXPECT_EQ(text("angle"), QString("32.74\u00b0"));
    EXPECT_EQ(text("slantHeight"), "60.00 mm");
    EXPECT_EQ(text("verticalHeight"), "59.16 mm");
    EXPECT_EQ(text("overlapLength"), "none");

    // 120 mm on a rim 30 mm across: 120 - 30 pi too long.
    app.setDiameterTop(30 * mm);
    app.setDiameterBottom(25 * mm);
    app.setAlignment(0);
    app.answer(false, true, 30 * M_PI * mm);
    // 120 - 30 * 3.14159 = 120 - 94.25 = 25.75 mm.
    EXPECT_EQ(text("overlapLength"), "25.75 mm");

    // A reply carrying an error hides the sector rows.
    app.answer(false, false, 0, "The resulting label intersects itself, it cannot be printed.");
    EXPECT_FALSE(shown("sectorRows"));
}

TEST_F(Scene, AnErrorReplacesTheStatusRowsUntilAReplyClearsIt) {
    load("PluginUI.qml");
    // An error is shown even when it arrives before any information.
    app.answer(false, false, 300, "The top and bottom diameters are too close.");

    EXPECT_EQ(text("statusCaption"), "Error");
    EXPECT_EQ(item("statusCaption")->property("color").value<QColor>(), QColor("#ed1d24"));
    EXPECT_TRUE(shown("errorText"));
    EXPECT_EQ(text("errorText"), "The top and bottom diameters are too close.");
    EXPECT_EQ(item("errorText")->property("color").value<QColor>(), QColor("#ed1d24"));
    for (const char* row : {"labelTypeRow", "overlapRow", "circumferenceRow"}) {
        EXPECT_FALSE(shown(row)) << row;
    }

    // A later reply without an error brings the three status rows back.
    app.answer(true, false, 300);
    EXPECT_EQ(text("statusCaption"), "Status");
    EXPECT_FALSE(shown("errorText"));
    for (const char* row : {"labelTypeRow", "overlapRow", "circumferenceRow"}) {
        EXPECT_TRUE(shown(row)) << row;
    }
}

// The button clicked, whether the controller confirms the commit, and the calls expected in order.
struct ButtonCase {
    const char* name;
    const char* button;
    bool confirmed;
    std::vector<QString> calls;
};

void PrintTo(const ButtonCase& c, std::ostream* out) {
    *out << c.name;
}

class Buttons : public Scene, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(Buttons, QuitOnlyAfterCancelOrAConfirmedCommit) {
    const ButtonCase& c = GetParam();
    // Set before load so the scene sees it from the start; the calls are cleared after load so
    // that requestInformation is left out.
    app.commitConfirmed = c.confirmed;
    load("PluginUI.qml");
    app.calls.clear();

    click(*view, item(c.button));
    EXPECT_EQ(app.calls, c.calls);
}

// A refused commit leaves the window open: quit follows commit only when it is confirmed.
INSTANTIATE_TEST_SUITE_P(
    Clicks, Buttons,
    ::testing::Values(ButtonCase{"cancel", "cancelButton", true, {"quit"}},
                      ButtonCase{"commit_confirmed", "commitButton", true, {"commit", "quit"}},
                      ButtonCase{"commit_refused", "commitButton", false, {"commit"}}),
    tessaly::test::caseName);

TEST_F(Scene, CommitAppliesAValueStillBeingTyped) {
    load("PluginUI.qml");
    app.inform(314.15, 100, kMillimetresPerPoint, "mm");
    app.writes.clear();
    app.calls.clear();

    // No Return is typed, so the commit itself must apply the value still being typed, and it must
    // do so before it calls commit.
    typeInto(*view, field("topDiameter"), "90");
    click(*view, item("commitButton"));

    ASSERT_EQ(app.writes.size(), 1u);
    EXPECT_DOUBLE_EQ(app.writes[0].second.toDouble(), 90 / kMillimetresPerPoint);
    EXPECT_THAT(app.calls, ElementsAre("commit", "quit"));
}

TEST_F(Scene, PageButtonsSwitchPagesAndTheLabelPageShowsTheControllerAgain) {
    load("PluginUI.qml");
    app.inform(314.15, 100, kMillimetresPerPoint, "mm");

    const char* titles[] = {"Tessaly Maker", "About", "Settings", "Help"};
    const char* images[] = {"label", "about", "settings", "help"};
    // The order ends on page 0, so the label page is rebuilt after the others have been shown.
    for (int i : {1, 2, 3, 0}) {
        click(*view, item(QString("pageButton%1").arg(i)));
        EXPECT_EQ(text("pageTitle"), titles[i]);
        for (int b = 0; b < 4; ++b) {
            QQuickItem* image = findItem(item(QString("pageButton%1").arg(b)), "buttonImage");
            const QString source = image->property("source").toUrl().toString();
            // Each button's image is named page-active or page-inactive, and only the button of
            // the page shown is active.
            const QString look =
                QString("images/%1-%2-").arg(images[b]).arg(b == i ? "active" : "inactive");
            EXPECT_THAT(source.toStdString(), HasSubstr(look.toStdString())) << b;
            EXPECT_EQ(image->property("status").toInt(), 1) << source.toStdString();  // Ready
        }
    }
    // The label page was made anew: it shows what the controller holds now.
    app.setDiameterTop(72);
    EXPECT_EQ(fieldText("topDiameter"), "25.4");
    EXPECT_EQ(text("widthUnit"), "mm");
}

TEST_F(Scene, APageButtonShowsHoverAndPressedLooks) {
    load("PluginUI.qml");
    QQuickItem* button = item("pageButton2");
    QQuickItem* image = findItem(button, "buttonImage");
    auto source = [&] { return image->property("source").toUrl().toString().toStdString(); };
    const QPoint centre = tessaly::test::centreOf(button);

    // The image goes from normal to hover to pressed as the mouse acts; after the release the page
    // is active and the mouse is still over the button.
    EXPECT_THAT(source(), HasSubstr("settings-inactive-normal.png"));
    tessaly::test::hoverTo(*view, centre);
    EXPECT_THAT(source(), HasSubstr("settings-inactive-hover.png"));
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_THAT(source(), HasSubstr("settings-inactive-pressed.png"));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_THAT(source(), HasSubstr("settings-active-hover.png"));
}

TEST_F(Scene, TheAboutPageShowsVersionAndYear) {
    load("PluginAbout.qml");
    EXPECT_EQ(text("version"), "Version 1.5.1");
    EXPECT_TRUE(text("notice").endsWith("2021"));
}

TEST_F(Scene, TheHelpPageLinksToTheMakersHelp) {
    // Set before load because the help link is built from the organisation's domain.
    QCoreApplication::setOrganizationDomain("quillmoor.com");
    load("PluginHelp.qml");
    EXPECT_EQ(text("paragraph0"),
              "<p>Tessaly plugin transforms artwork so it can be applied to a conical surface "
              "without distortion.</p>");
    EXPECT_THAT(text("paragraph3").toStdString(),
                HasSubstr("More help is available <a "
                          "href=\"https://quillmoor.com/support/tessaly-help/\">here</a>."));
}

// What the update notice shows, from the stored preference and the checker's answers.
struct BannerCase {
    const char* name;
    // Cases for the notice: the stored preference as raw text or null, the checker's statuses in
    // order, and whether the notice is shown at the end.
    const char* storedNotify;  // the store's text for CheckForUpdates; null: nothing stored
    std::vector<const char*> statuses;
    bool shown;
};

void PrintTo(const BannerCase& c, std::ostream* out) {
    *out << c.name;
}

class UpdateNotice : public Scene, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(UpdateNotice, AppearsForAFreeUpdateUnlessTheUserSaidNo) {
    const BannerCase& c = GetParam();
    // Written as raw ini text, so the value reads back as a string and not as a boolean.
    if (c.storedNotify != nullptr) {
        // As an earlier run left it: the store reads back text, not a number.
        QFile file(settings.file());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[UpdateChecker]\nCheckForUpdates=") + c.storedNotify + "\n");
        file.close();
        // Every settings object of the process shares what was read; make them read again.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quillmoor", "Tessaly").sync();
        // Confirms that the stored value comes back as the text "0" or "1".
        ASSERT_EQ(app.realSettings.get("UpdateChecker/CheckForUpdates", true),
                  QVariant(QString(c.storedNotify)));
    }
    // Catches the link the notice opens, so no browser is started.
    OpenedUrls opened;
    // The first status is in place when the scene loads; the others arrive afterwards, in order.
    app.fakeUpdates.setStatus(c.statuses.front());
    load("Banner.qml");
    for (std::size_t i = 1; i < c.statuses.size(); ++i) {
        app.fakeUpdates.setStatus(c.statuses[i]);
    }

    EXPECT_EQ(shown("bannerLabel"), c.shown);
    if (c.shown) {
        EXPECT_EQ(text("bannerLabel"), "FREE UPDATE AVAILABLE");
        click(*view, item("bannerLabel"));
        EXPECT_THAT(opened.urls, ElementsAre(QUrl("https://example.org/tessaly-update")));
    }
}

// Once a free update has shown the notice a later "none" keeps it; a stored "0" hides it even for
// a free update, and paid updates never show it.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateNotice,
    ::testing::Values(BannerCase{"free_at_start", nullptr, {"free"}, true},
                      BannerCase{"free_later", nullptr, {"none", "paid", "free"}, true},
                      BannerCase{"stays_once_shown", nullptr, {"free", "none"}, true},
                      BannerCase{"paid_only", nullptr, {"paid"}, false},
                      BannerCase{"user_said_no", "0", {"none", "free"}, false},
                      BannerCase{"user_said_yes", "1", {"free"}, true}),
    tessaly::test::caseName);

TEST_F(Scene, TheNoticeHonoursAPreferenceSetDuringTheRun) {
    // The preference is set to false through the settings object before load; a free update that
    // comes later still shows nothing.
    app.realSettings.set("UpdateChecker/CheckForUpdates", false);
    load("Banner.qml");
    app.fakeUpdates.setStatus("free");
    EXPECT_FALSE(shown("bannerLabel"));
}

class SettingsPage : public Scene {
protected:
    // The two checkboxes of the page; the betas box follows the notify box.
    QQuickItem* notify() { return item("notifyAboutUpdates"); }
    QQuickItem* betas() { return item("includingBetas"); }
    static bool checked(QQuickItem* box) { return box->property("checked").toBool(); }
};

TEST_F(SettingsPage, ShowsTheStoredChoicesWithoutWritingThem) {
    app.realSettings.set("UpdateChecker/CheckForUpdates", false);
    app.realSettings.set("UpdateChecker/IncludingBetas", true);
    app.realSettings.set("OpenGLDriver", "angle-d3d9");
    // The spy is made before load, so any write made while the page opens would be counted.
    QSignalSpy writes(&app.realSettings, &Settings::changed);
    load("PluginSettings.qml");

    EXPECT_FALSE(checked(notify()));
    EXPECT_TRUE(checked(betas()));
    EXPECT_FALSE(betas()->isEnabled()) << "follows Notify about updates";
    // "angle-d3d9" is the fourth choice in the driver list.
    EXPECT_EQ(item("openGLDriver")->property("currentIndex").toInt(), 3);
    EXPECT_EQ(writes.count(), 0);
}

TEST_F(SettingsPage, ADriverValueInOtherLetterCaseShowsAsAuto) {
    // A value in other letter case matches no choice, and the list falls back to index 0, Auto.
    app.realSettings.set("OpenGLDriver", "System");
    load("PluginSettings.qml");
    EXPECT_EQ(item("openGLDriver")->property("currentIndex").toInt(), 0);
    EXPECT_EQ(item("openGLDriver")->property("displayText").toString(), "Auto");
}

TEST_F(SettingsPage, WritesEachChangeAtOnce) {
    load("PluginSettings.qml");
    // The spy is made after load here, so only the user's changes are counted.
    QSignalSpy writes(&app.realSettings, &Settings::changed);
    EXPECT_TRUE(checked(notify()));
    EXPECT_FALSE(checked(betas()));

    click(*view, betas());
    click(*view, notify());
    EXPECT_FALSE(betas()->isEnabled());
    // Index 5 stands for the value "software".
    item("openGLDriver")->setProperty("currentIndex", 5);

    ASSERT_EQ(writes.count(), 3);
    EXPECT_EQ(writes[0], QVariantList({"UpdateChecker/IncludingBetas", true}));
    EXPECT_EQ(writes[1], QVariantList({"UpdateChecker/CheckForUpdates", false}));
    EXPECT_EQ(writes[2], QVariantList({"OpenGLDriver", "software"}));
    // Reads back as 0, the form a stored false takes.
    EXPECT_EQ(app.realSettings.get("UpdateChecker/CheckForUpdates", true).toInt(), 0);
}

TEST_F(SettingsPage, ABetaBuildTicksTheBetaBoxAndNeverWritesIt) {
    app.fakeAbout.betaVersion = true;
    load("PluginSettings.qml");
    QSignalSpy writes(&app.realSettings, &Settings::changed);

    EXPECT_TRUE(checked(betas()));
    EXPECT_FALSE(betas()->isEnabled());
    click(*view, notify());
    click(*view, notify());
    // The box is set directly, as no click could change it while it is disabled.
    betas()->setProperty("checked", false);  // even if it were changed somehow

    for (const QList<QVariant>& write : writes) {
        EXPECT_NE(write[0].toString(), "UpdateChecker/IncludingBetas");
    }
    // An invalid value means the key was never written at all.
    EXPECT_FALSE(app.realSettings.get("UpdateChecker/IncludingBetas", QVariant()).isValid());
}

TEST_F(SettingsPage, ComingBackReadsEverythingAgainAndWritesNothing) {
    load("PluginUI.qml");
    click(*view, item("pageButton2"));
    click(*view, notify());  // off
    // The spy starts after the change, so only writes caused by coming back are counted.
    QSignalSpy writes(&app.realSettings, &Settings::changed);

    click(*view, item("pageButton0"));
    click(*view, item("pageButton2"));
    EXPECT_FALSE(checked(notify()));
    EXPECT_EQ(writes.count(), 0);
}

TEST_F(SettingsPage, OpensTheSystemFolder) {
    OpenedUrls opened;
    load("PluginSettings.qml");
    click(*view, item("openSystemFolder"));
    // The button opens the local folder as a file URL, caught here by OpenedUrls.
    EXPECT_THAT(opened.urls, ElementsAre(QUrl::fromLocalFile("/tmp/Tessaly")));
}

}  // namespace

#include "label_screens_test.moc"
