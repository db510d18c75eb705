// The label window's "Cup" list as QML drives it (properties and signals, no QML engine): over
// the real controller, with the cup sizes read from a user's cups.ini, and a fake plug-in that
// counts the requests.

#include "cup_chooser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app_controller.h"
#include "fake_plugin.h"
#include "scoped_variable.h"

namespace {

using tessaly::test::FakePlugin;

constexpr double kMm = 72 / 25.4;  // points per millimetre

class CupList : public ::testing::Test {
protected:
    CupList()
        : config("XDG_CONFIG_HOME", QFile::encodeName(dir.path()).constData()),
          plugin(std::make_shared<FakePlugin>(tessaly::test::sensiblePlugin(314.15))),
          controller(plugin) {}

    void SetUp() override {
        auto_check_pending = false;
        ASSERT_TRUE(QDir(dir.path()).mkpath("tessaly"));
        QFile file(dir.filePath("tessaly/cups.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "[small]\ndescription = Small tub\ntop = 80mm\nbottom = 60mm\nheight = 50mm\n"
            "[tall]\ntop = 90mm\nbottom = 60mm\nheight = 150mm\n"
            "[same]\ndescription = Same rims\ntop = 90mm\nbottom = 60mm\nheight = 120mm\n");
        file.close();
        chooser = controller.cups();
        ASSERT_NE(chooser, nullptr);
    }

    size_t paramsRequests() const {
        size_t n = 0;
        for (const fxpipe::Bottle_Request& r : plugin->requests())
            n += r.data_case() == fxpipe::Bottle_Request::kParams ? 1 : 0;
        return n;
    }

    QTemporaryDir dir;
    tessaly::test::ScopedVariable config;
    std::shared_ptr<FakePlugin> plugin;
    AppController controller;
    CupChooser* chooser = nullptr;
};

TEST_F(CupList, OffersCustomThenEveryCupByItsTitle) {
    EXPECT_EQ(chooser->property("names").toStringList(),
              QStringList({"Custom", "Small tub", "tall", "Same rims"}));
    EXPECT_EQ(chooser->property("current").toInt(), 0);
    EXPECT_EQ(controller.property("cups").value<CupChooser*>(), chooser) << "made once";
}

TEST_F(CupList, ACupFillsInBothDiametersWithOneRequest) {
    QSignalSpy top(&controller, &AppController::diameterTopChanged);
    QSignalSpy bottom(&controller, &AppController::diameterBottomChanged);
    QSignalSpy current(chooser, &CupChooser::currentChanged);

    ASSERT_TRUE(chooser->setProperty("current", 1));
    EXPECT_DOUBLE_EQ(controller.diameterTop(), 80 * kMm);
    EXPECT_DOUBLE_EQ(controller.diameterBottom(), 60 * kMm);
    EXPECT_EQ(top.count(), 1);
    EXPECT_EQ(bottom.count(), 1);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(chooser->current(), 1);
    ASSERT_EQ(paramsRequests(), 1u);
    const fxpipe::Bottle_Request sent = plugin->requests().back();
    EXPECT_DOUBLE_EQ(sent.params().diametertop(), 80 * kMm);
    EXPECT_DOUBLE_EQ(sent.params().diameterbottom(), 60 * kMm);

    // Two cups with the same rims: the one chosen stays shown.
    ASSERT_TRUE(chooser->setProperty("current", 3));
    EXPECT_EQ(chooser->current(), 3);
    EXPECT_DOUBLE_EQ(controller.diameterTop(), 90 * kMm);
    EXPECT_EQ(paramsRequests(), 2u);

    // "Custom" keeps the diameters; so does an index the list does not have.
    for (int index : {0, 4, -1})
        chooser->setProperty("current", index);
    EXPECT_EQ(chooser->current(), 0);
    EXPECT_DOUBLE_EQ(controller.diameterTop(), 90 * kMm);
    EXPECT_EQ(paramsRequests(), 2u);
}

struct Typed {
    double top, bottom;  // mm
    int shown;
};

// Diameters typed by hand show the cup they are, or "Custom".
TEST_F(CupList, FollowsTheDiametersTyped) {
    ASSERT_TRUE(chooser->setProperty("current", 1));
    QSignalSpy current(chooser, &CupChooser::currentChanged);
    for (const Typed& t : {Typed{80, 60, 1}, Typed{82, 60, 0}, Typed{90, 60, 2},
                           Typed{90.01, 60, 2}, Typed{90, 61, 0}, Typed{80, 60, 1}}) {
        controller.setDiameterTop(t.top * kMm);
        controller.setDiameterBottom(t.bottom * kMm);
        EXPECT_EQ(chooser->current(), t.shown) << t.top << " x " << t.bottom << " mm";
    }
    EXPECT_EQ(current.count(), 4) << "announced only when it changes";
}

}  // namespace
