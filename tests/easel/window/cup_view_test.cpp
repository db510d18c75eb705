// View > On the Cup...: the selected label on its container in Easel's window, turned by
// dragging, following the document, clicks on the canvas and the plug-in's redraws.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "canvas.h"
#include "cup_view.h"
#include "easel_host.h"
#include "label_document.h"
#include "main_window.h"

namespace easel {
namespace {

constexpr char kLabel[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="300pt"
    height="120pt" viewBox="0 0 300 120">
  <rect id="paper" x="10" y="10" width="280" height="100" fill="#20a040"/>
</svg>)svg";

int greenPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qGreen(p) > qRed(p) + 25 && qGreen(p) > qBlue(p) + 15;
        }
    return n;
}

class CupViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        tessaly::test::LabelDocument made =
            tessaly::test::makeLabelDocument(kLabel, {"paper"}, {90, 70, fxpipe::Middle});
        ASSERT_NE(made.envelope, kNoArt);
        QString error;
        ASSERT_TRUE(writeSvgFile(*made.document, dir.filePath("cup.svg"), &error));
        window = std::make_unique<MainWindow>(host, nullptr);
        ASSERT_TRUE(window->openFile(dir.filePath("cup.svg"), &error)) << error.toStdString();
        envelope = findLabelEnvelope(window->document(), false);
        ASSERT_NE(envelope, kNoArt) << "the cone is kept with the label in the file";
    }

    QAction* onTheCup() const {
        for (QAction* menu : window->menuBar()->actions()) {
            if (!menu->menu())
                continue;
            for (QAction* item : menu->menu()->actions())
                if (item->text() == "On the Cup...")
                    return item;
        }
        return nullptr;
    }

    QImage picture() const {
        CupView* view = window->cupDialog()->cupView();
        view->resize(240, 240);
        return view->grab().toImage();
    }

    QTemporaryDir dir;
    EaselHost host;
    std::unique_ptr<MainWindow> window;
    ArtId envelope = kNoArt;
};

TEST_F(CupViewTest, ShowsTheSelectedLabelAndFollowsTheSelection) {
    QAction* action = onTheCup();
    ASSERT_NE(action, nullptr);
    window->document().art(envelope)->selected = true;
    window->documentChanged();
    action->trigger();
    ASSERT_NE(window->cupDialog(), nullptr);
    EXPECT_TRUE(window->cupDialog()->isVisible());
    EXPECT_GT(greenPixels(picture()), 2000);
    EXPECT_EQ(window->cupDialog()->cupView()->shownEnvelope(), envelope);

    window->document().deselectAll();
    window->documentChanged();
    EXPECT_EQ(greenPixels(picture()), 0);
    EXPECT_EQ(window->cupDialog()->cupView()->shownEnvelope(), kNoArt);

    // Shown again, the same view comes back.
    action->trigger();
    EXPECT_EQ(window->findChildren<CupDialog*>().size(), 1);
}

TEST_F(CupViewTest, DraggingTurnsTheCupAndReusesTheFlatPicture) {
    window->document().art(envelope)->selected = true;
    onTheCup()->trigger();
    CupView* view = window->cupDialog()->cupView();
    const QImage before = picture();
    const int flats = view->flatPaints();

    // QTest moves a widget's mouse by moving the cursor, which the minimal platform has not.
    auto send = [view](QEvent::Type type, QPoint at, Qt::MouseButton button,
                       Qt::MouseButtons held) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {130, 104}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, {160, 110}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {160, 110}, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseMove, {200, 200}, Qt::NoButton, Qt::NoButton);
    EXPECT_DOUBLE_EQ(view->view().azimuth, -30);
    EXPECT_DOUBLE_EQ(view->view().elevation, 15 + 5);
    EXPECT_NE(picture(), before);
    EXPECT_EQ(view->flatPaints(), flats) << "turning needs no new flat picture";
}

// A job's live preview lays the envelope onto each new cone and asks the host to redraw:
// the view paints the label flat again and shows the new container.
TEST_F(CupViewTest, FollowsThePluginsRedraws) {
    window->document().art(envelope)->selected = true;
    onTheCup()->trigger();
    CupView* view = window->cupDialog()->cupView();
    const QImage before = picture();
    const int flats = view->flatPaints();

    Art* art = window->document().art(envelope);
    std::optional<plugin::ConeRecord> record = plugin::decodeConeRecord(art->note.toStdString());
    ASSERT_TRUE(record.has_value());
    record->params.diameterTop = 120;
    art->note = QString::fromStdString(plugin::encodeConeRecord(*record));
    ASSERT_EQ(host.redrawDocument(), plugin::host::kNoError);
    EXPECT_NE(picture(), before);
    EXPECT_EQ(view->flatPaints(), flats + 1);
}

// A click on the canvas changes the selection without any command: the view follows it, to
// nothing when the click lands beside the label and back to the label clicked.
TEST_F(CupViewTest, FollowsClicksOnTheCanvas) {
    window->document().art(envelope)->selected = true;
    onTheCup()->trigger();
    CupView* view = window->cupDialog()->cupView();
    ASSERT_GT(greenPixels(picture()), 2000);
    ASSERT_EQ(view->shownEnvelope(), envelope);

    Canvas* canvas = window->canvas();
    const QTransform toWidget = canvas->documentToWidget();
    bool empty = true;
    const Rect extent = window->document().bounds(envelope, &empty);
    ASSERT_FALSE(empty);
    const double middle = (extent.x0 + extent.x1) / 2;
    struct Click {
        QPointF at;  // widget pixels
        bool onLabel;
    };
    const Click clicks[] = {
        // Above the label's top edge, further than a click's tolerance: nothing is there.
        {toWidget.map(QPointF(middle, extent.y1)) - QPointF(0, 12), false},
        {toWidget.map(QPointF(middle, (extent.y0 + extent.y1) / 2)), true},
    };
    for (const Click& c : clicks) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, c.at, canvas->mapToGlobal(c.at.toPoint()), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(canvas, &event);
        }
        ASSERT_EQ(window->document().art(envelope)->selected, c.onLabel);
        const int green = greenPixels(picture());
        EXPECT_EQ(view->shownEnvelope(), c.onLabel ? envelope : kNoArt);
        if (c.onLabel)
            EXPECT_GT(green, 2000);
        else
            EXPECT_EQ(green, 0);
    }
}

}  // namespace
}  // namespace easel
