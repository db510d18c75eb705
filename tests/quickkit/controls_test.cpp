// The control kit in a real scene: QmlWidget hosting it, and the controls' two-way binding to
// a property of a C++ object, driven with the mouse and the keyboard.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "qml_scene.h"
#include "qml_widget.h"

// A property holder for the controls to bind to. It can refuse writes, as a controller does
// that keeps its value (alignment clamped to the same value, an equal diameter).
class SyncTarget : public QObject {
    Q_OBJECT
    Q_PROPERTY(double length READ length WRITE setLength NOTIFY lengthChanged)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)
    Q_PROPERTY(bool on READ on WRITE setOn NOTIFY onChanged)
    Q_PROPERTY(int choice READ choice WRITE setChoice NOTIFY choiceChanged)

public:
    double length() const { return length_; }
    // Every attempt is logged, even a refused or unchanged one, and lengthChanged fires only for
    // an accepted new value, so a refused write leaves the control reading the old value back from
    // its source.
    void setLength(double v) {
        writes.push_back({"length", v});
        if (!refuse && v != length_) {
            length_ = v;
            emit lengthChanged();
        }
    }
    double scale() const { return scale_; }
    // Neither logged nor refusable: only tests change the scale, to make the field redisplay.
    void setScale(double v) {
        scale_ = v;
        emit scaleChanged();
    }
    bool on() const { return on_; }
    void setOn(bool v) {
        writes.push_back({"on", v});
        if (!refuse && v != on_) {
            on_ = v;
            emit onChanged();
        }
    }
    int choice() const { return choice_; }
    void setChoice(int v) {
        writes.push_back({"choice", v});
        if (!refuse && v != choice_) {
            choice_ = v;
            emit choiceChanged();
        }
    }

    // Each attempted write to length, on or choice, in order, as property name and value.
    std::vector<std::pair<QString, QVariant>> writes;
    // When true, writes are still logged but the value stays and no change signal is emitted.
    bool refuse = false;

signals:
    void lengthChanged();
    void scaleChanged();
    void onChanged();
    void choiceChanged();

private:
    double length_ = 100;
    // Millimetres per point: length is held in points and shown in millimetres, so the initial 100
    // shows as 35.278.
    double scale_ = 25.4 / 72;
    bool on_ = false;
    int choice_ = 1;
};

namespace {

using tessaly::test::click;
using tessaly::test::findItem;
using tessaly::test::typeInto;
using ::testing::ElementsAre;
using ::testing::Pair;

// Each control is bound to a property of the context object target; the length field shows length
// times syncValueScale, rounded to three decimals and limited to 0..1000 in shown units, and
// "elsewhere" is a button to click away from the field.
const char kScene[] = R"(
import QtQuick 2.9
import QtQuick.Layouts 1.3
import PlinthUI 2.1
import PlinthUI.Composite 2.1

Rectangle {
    width: 400
    height: 200
    color: "#303038"
    ColumnLayout {
        anchors.fill: parent
        LabelNumericField {
            objectName: "length"
            Layout.fillWidth: true
            title: "Length"
            units: "mm"
            from: 0
            to: 1000
            precision: 3
            step: 0.1
            syncSource: target
            syncProperty: "length"
            syncValueScale: target.scale
        }
        CheckBox { objectName: "on"; text: "On"; syncSource: target; syncProperty: "on" }
        ComboBox {
            objectName: "choice"
            model: ["A", "B", "C"]
            syncSource: target
            syncProperty: "choice"
        }
        Button { objectName: "elsewhere"; text: "Elsewhere" }
        Label { objectName: "plain"; text: "Plain" }
    }
}
)";

class KitScene : public ::testing::Test {
protected:
    // The context property is set before setSource so that the bindings find target when the scene
    // loads, and the warning collector exists before the widget so it catches load-time warnings.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath("Scene.qml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kScene);
        file.close();
        warnings = std::make_unique<tessaly::test::QmlWarnings>();
        view = std::make_unique<QmlWidget>(nullptr, nullptr);
        view->rootContext()->setContextProperty("target", &target);
        view->setSource(QUrl::fromLocalFile(file.fileName()));
        // The QML errors are appended to the message so that a scene that fails to load shows why.
        ASSERT_EQ(view->status(), QQuickWidget::Ready) << errors();
        view->resize(400, 200);
        ASSERT_TRUE(tessaly::test::showActive(*view));
    }

    void TearDown() override {
        if (warnings) {
            // Any QML warning raised during a test makes that test fail.
            EXPECT_EQ(warnings->text(), "");
        }
    }

    std::string errors() const {
        std::string text;
        for (const QQmlError& e : view->errors()) {
            text += e.toString().toStdString() + "\n";
        }
        return text;
    }

    // A missing name is reported by EXPECT_NE, and the test goes on with a null item.
    QQuickItem* item(const char* name) {
        QQuickItem* found = findItem(view->rootObject(), name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The editable text is a child item named numberInput inside the length field.
    QQuickItem* input() { return findItem(item("length"), "numberInput"); }
    QString shownLength() { return input()->property("text").toString(); }

    QTemporaryDir dir;
    // Declared before view, so target is destroyed after the widget whose bindings refer to it.
    SyncTarget target;
    std::unique_ptr<QmlWidget> view;
    std::unique_ptr<tessaly::test::QmlWarnings> warnings;
};

TEST_F(KitScene, TheWidgetImportsBothModulesAndSizesTheSceneToItself) {
    EXPECT_EQ(view->rootObject()->size(), QSizeF(400, 200));
    view->resize(320, 150);
    EXPECT_EQ(view->rootObject()->size(), QSizeF(320, 150));
}

TEST_F(KitScene, ANumberFieldShowsTheScaledValueRoundedToItsPrecision) {
    // 100 × 25.4 / 72 = 35.2777…, rounded to three decimals.
    EXPECT_EQ(shownLength(), "35.278");  // 100 pt in mm

    target.setLength(72);
    EXPECT_EQ(shownLength(), "25.4");
    target.setScale(1.0 / 72);  // inches
    // 72 × (1 / 72) = 1; trailing zeros are not shown.
    EXPECT_EQ(shownLength(), "1");
}

TEST_F(KitScene, ReturnCommitsTheTypedValueOnceDividedByTheScale) {
    typeInto(*view, input(), "80");
    EXPECT_TRUE(target.writes.empty()) << "nothing is written while typing";
    QTest::keyClick(view.get(), Qt::Key_Return);

    ASSERT_EQ(target.writes.size(), 1u);
    EXPECT_EQ(target.writes[0].first, "length");
    // The shown 80 mm is divided by the scale, 80 / (25.4 / 72) ≈ 226.77 points.
    EXPECT_DOUBLE_EQ(target.writes[0].second.toDouble(), 80 / (25.4 / 72));
    EXPECT_EQ(shownLength(), "80");

    // The same text again, and leaving the field, commit nothing more.
    QTest::keyClick(view.get(), Qt::Key_Return);
    // Return on unchanged text and leaving the field both find the shown value equal to the
    // source, so there is no second write.
    click(*view, item("elsewhere"));
    EXPECT_EQ(target.writes.size(), 1u);
}

TEST_F(KitScene, PressingAButtonCommitsWhatWasTypedBeforeTheButtonActs) {
    QQuickItem* button = item("elsewhere");
    std::vector<std::size_t> writesSeenByClick;
    tessaly::test::onSignal(button, SIGNAL(clicked()),
                            [&] { writesSeenByClick.push_back(target.writes.size()); });
    typeInto(*view, input(), "12.5");
    // The typed value is committed before clicked is emitted, which is why the click handler
    // already sees one write.
    click(*view, button);

    ASSERT_EQ(target.writes.size(), 1u);
    EXPECT_DOUBLE_EQ(target.writes[0].second.toDouble(), 12.5 / (25.4 / 72));
    EXPECT_THAT(writesSeenByClick, ElementsAre(1u));
}

TEST_F(KitScene, TypedValuesAreKeptInRangeAndEmptyTextRestoresTheValue) {
    typeInto(*view, input(), "5000");
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_EQ(target.writes.size(), 1u);
    // 5000 is clamped to the field's upper bound 1000, written as 1000 / (25.4 / 72) ≈ 2834.6
    // points.
    EXPECT_DOUBLE_EQ(target.writes[0].second.toDouble(), 1000 / (25.4 / 72));
    EXPECT_EQ(shownLength(), "1000");

    typeInto(*view, input(), "");
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    // Empty text commits nothing, and the field shows the source value again.
    QTest::keyClick(view.get(), Qt::Key_Return);
    click(*view, item("elsewhere"));
    EXPECT_EQ(target.writes.size(), 1u);
    EXPECT_EQ(shownLength(), "1000");
}

TEST_F(KitScene, ExtraDecimalsAndDigitsAfterAUnitCannotBeTyped) {
    typeInto(*view, input(), "12,34567");
    // A comma is taken as the decimal point, and the input stops at three decimals, so "67" is
    // dropped.
    EXPECT_EQ(shownLength(), "12,345");
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_EQ(target.writes.size(), 1u);
    EXPECT_DOUBLE_EQ(target.writes[0].second.toDouble(), 12.345 / (25.4 / 72));

    typeInto(*view, input(), "1x2");
    // Once a letter follows the number, digits can no longer be typed, so "2" is dropped.
    EXPECT_EQ(shownLength(), "1x");
    QTest::keyClick(view.get(), Qt::Key_Return);
    // An unknown unit is refused: nothing is written and the refusal property explains why.
    EXPECT_EQ(target.writes.size(), 1u) << "x is no unit of length";
    EXPECT_THAT(item("length")->property("refusal").toString().toStdString(),
                ::testing::HasSubstr("\"x\" is not a unit of length"));
}

TEST_F(KitScene, ALengthTypedInAnotherUnitIsConverted) {
    typeInto(*view, input(), "2.5cm");
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_EQ(target.writes.size(), 1u);
    // 2.5 cm is 25 mm, so 25 / (25.4 / 72) points is written and the field shows 25.
    EXPECT_DOUBLE_EQ(target.writes[0].second.toDouble(), 25 / (25.4 / 72));
    EXPECT_EQ(shownLength(), "25");
    EXPECT_EQ(item("length")->property("refusal").toString(), "");
}

TEST_F(KitScene, ArrowKeysStepTheShownValueAndCommitEachStep) {
    click(*view, input());
    // Each arrow press moves the shown value by step 0.1 and commits it: 35.278 → 35.378 → 35.478
    // → 35.378.
    QTest::keyClick(view.get(), Qt::Key_Up);
    QTest::keyClick(view.get(), Qt::Key_Up);
    QTest::keyClick(view.get(), Qt::Key_Down);

    ASSERT_EQ(target.writes.size(), 3u);
    EXPECT_DOUBLE_EQ(target.writes[0].second.toDouble(), 35.378 / (25.4 / 72));
    EXPECT_DOUBLE_EQ(target.writes[1].second.toDouble(), 35.478 / (25.4 / 72));
    EXPECT_DOUBLE_EQ(target.writes[2].second.toDouble(), 35.378 / (25.4 / 72));
    EXPECT_EQ(shownLength(), "35.378");
}

TEST_F(KitScene, AFieldWhoseSourceKeepsItsValueShowsTheSourceAgain) {
    target.refuse = true;
    typeInto(*view, input(), "80");
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(target.writes.size(), 1u);
    // The refused write emits no change, and the field goes back to showing the source's 35.278.
    EXPECT_EQ(shownLength(), "35.278");
}

TEST_F(KitScene, ACheckBoxWritesEachClickAndShowsItsSource) {
    QQuickItem* box = item("on");
    EXPECT_FALSE(box->property("checked").toBool());
    target.setOn(true);
    // The direct setOn is logged too, so the log is cleared before the clicks are checked.
    target.writes.clear();
    EXPECT_TRUE(box->property("checked").toBool());

    click(*view, box);
    EXPECT_THAT(target.writes, ElementsAre(Pair(QString("on"), QVariant(false))));
    EXPECT_FALSE(target.on());

    target.refuse = true;
    click(*view, box);
    // The refused click is still logged as a write, but the box shows the unchanged false of its
    // source.
    EXPECT_EQ(target.writes.size(), 2u);
    EXPECT_FALSE(box->property("checked").toBool()) << "the source kept false";

    target.refuse = false;
    target.setOn(true);
    EXPECT_TRUE(box->property("checked").toBool()) << "still bound after the clicks";
}

TEST_F(KitScene, AComboBoxWritesTheChosenIndexAndShowsItsSource) {
    QQuickItem* combo = item("choice");
    EXPECT_EQ(combo->property("currentIndex").toInt(), 1);
    EXPECT_EQ(combo->property("displayText").toString(), "B");

    combo->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_Down);
    // Down moves the selection from index 1 to index 2, which is written once.
    EXPECT_THAT(target.writes, ElementsAre(Pair(QString("choice"), QVariant(2))));
    EXPECT_EQ(target.choice(), 2);
    EXPECT_EQ(combo->property("displayText").toString(), "C");

    target.refuse = true;
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(target.writes.size(), 2u);
    // Up tries to write 1; with the write refused, the box keeps index 2.
    EXPECT_EQ(combo->property("currentIndex").toInt(), 2) << "the source kept 2";

    target.refuse = false;
    target.setChoice(0);
    // A change made by the source still reaches the box after the user's choices.
    EXPECT_EQ(combo->property("displayText").toString(), "A") << "still bound after the choices";
}

}  // namespace

#include "controls_test.moc"
