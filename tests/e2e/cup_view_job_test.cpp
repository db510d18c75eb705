// On the Cup while a real job runs: the window's view follows the plug-in's live preview,
// with the real module loaded from a Plug-ins folder and the scripted test companion.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "cup_view.h"
#include "easel_driver.h"
#include "fixture.h"
#include "main_window.h"

namespace tessaly::e2e {
namespace {

constexpr char kLabel[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="300pt"
    height="120pt" viewBox="0 0 300 120">
  <rect id="paper" x="10" y="10" width="280" height="100" fill="#20a040"/>
</svg>)svg";

TEST(CupViewDuringAJob, FollowsTheLivePreviewAndShowsTheCommittedLabel) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("label.svg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kLabel);
    file.close();

    easel::EaselHost host;
    easel::PluginLoader loader(host, [](const QString&) {});
    easel::MainWindow window(host, &loader);
    ASSERT_GT(loader.loadFolder(QString::fromStdString(Dist::instance().plugins().string())), 0);
    QString error;
    ASSERT_TRUE(window.openFile(file.fileName(), &error)) << error.toStdString();
    easel::fixture::selectNamed(window.document(), {"paper"});
    window.documentChanged();
    window.show();
    window.showOnTheCup();
    easel::CupView* view = window.cupDialog()->cupView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.cupDialog()));
    QApplication::processEvents();
    EXPECT_EQ(view->shownEnvelope(), easel::kNoArt) << "no label yet";

    // The companion waits after its first preview until the cup has been drawn with it: the
    // plug-in's progress loop, idle meanwhile, lets the window repaint, and a timer (no user
    // input, so it runs too) lets the companion go on once the view has painted.
    const QString drawn = dir.filePath("drawn");
    const int before = view->cupPaints();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (view->cupPaints() > before && view->shownEnvelope() != easel::kNoArt) {
            QFile(drawn).open(QIODevice::WriteOnly);
            watch.stop();
        }
    });
    watch.start(5);
    const std::string script = "connect\ninfo\nparams:200:150:0\nwait-file:" + drawn.toStdString() +
                               "\nparams:260:150:0\ndone:1\nclose\n";
    {
        const CompanionScript playing(script);
        ASSERT_TRUE(loader.runMenuCommand("Make From Selection..."));
    }
    EXPECT_TRUE(QFile::exists(drawn)) << "the cup was drawn while the job previewed";

    QApplication::processEvents();
    view->grab();
    const easel::ArtId label = easel::findLabelEnvelope(window.document(), true);
    ASSERT_NE(label, easel::kNoArt);
    EXPECT_EQ(view->shownEnvelope(), label);
    const std::optional<plugin::ConeRecord> record =
        plugin::decodeConeRecord(window.document().art(label)->note.toStdString());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->params.diameterTop, 260) << "the last preview's cone";
    loader.shutDown();
}

}  // namespace
}  // namespace tessaly::e2e
