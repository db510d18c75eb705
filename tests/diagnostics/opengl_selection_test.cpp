/*
 * Tests select_opengl_driver through a table of cases and then the background
 * BackgroundOpenGLSelection, without any real driver. FakeProbe returns a fixed DriverInfo or logs
 * an error and fails. Each case sets QT_OPENGL and QT_ANGLE_PLATFORM beforehand and passes a
 * setting callback that records whether it was read, along with the system facts. The test then
 * compares the console lines, the returned workaround, both variables afterwards, and whether the
 * setting was consulted. GatedProbe holds the probe behind a promise, so the background tests can
 * show what happens before and after the answer.
 */
#include "opengl_selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>

#include "case_name.h"
#include "scoped_variable.h"

namespace toolbox::gpu {
namespace {

using tessaly::test::ScopedVariable;

// Answers with a fixed driver, or fails as a machine without the native library does.
class FakeProbe : public INativeOpenGLProbe {
public:
    // std::nullopt stands for a machine whose native library cannot be loaded; any DriverInfo is
    // copied out unchanged on every call.
    explicit FakeProbe(std::optional<DriverInfo> driver) : driver_(std::move(driver)) {}

    bool probe(DriverInfo& info, logger& log) override {
        if (!driver_) {
            // This reaches the console as "ERROR: GPUBlacklist: can't load native OpenGL
            // implementation", which is the only line the failing cases expect.
            logstream(log_level::error, 3, log)
                << "GPUBlacklist: can't load native OpenGL implementation";
            return false;
        }
        info = *driver_;
        return true;
    }

private:
    std::optional<DriverInfo> driver_;
};

// Tells an unset variable apart from one set to an empty string: the empty one gives "" rather
// than std::nullopt, which the empty_qt_opengl_counts_as_unset case depends on.
std::optional<std::string> variable(const char* name) {
    if (!qEnvironmentVariableIsSet(name)) {
        return std::nullopt;
    }
    return qgetenv(name).toStdString();
}

// kGdi carries the version, vendor and renderer that the no-driver cases log; kVirtualBox pairs
// vendor "Humper" with renderer "Chromium", the pair the virtual-machine cases rely on.
const DriverInfo kHealthy{"4.6.0 NVIDIA 535.54", "NVIDIA Corporation", "GeForce RTX 3060"};
const DriverInfo kGdi{"1.1.0", "Microsoft Corporation", "GDI Generic"};
const DriverInfo kVirtualBox{"2.1 Chromium 1.9", "Humper", "Chromium"};

// These four lines are what the selection logs after a successful probe, before any decision line,
// so most expected logs start with specs(driver).
std::vector<std::string> specs(const DriverInfo& d) {
    return {"Hardware OpenGL specs:", " - Version: " + d.version.toStdString(),
            " - Vendor: " + d.vendor.toStdString(), " - Renderer: " + d.renderer.toStdString()};
}

// Concatenates two line lists so a case can write specs(d) followed by its decision lines; a is
// taken by value and returned, leaving the caller's list untouched.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Matched by address in expected(), so only this array means "unset"; another string with the same
// text would be compared as an ordinary value.
const char kDefault[] = "the default";  // marks a variable expected to be left unset

struct SelectionCase {
    std::string name;
    std::optional<DriverInfo> driver;  // none: the probe fails
    const char* qtOpenGL;              // the environment before; null: unset
    const char* qtAnglePlatform;
    const char* setting;  // the "OpenGLDriver" value; null: never written
    // Passed as the first SystemFacts member; in the virtual-machine cases it picks ANGLE + WARP
    // when true and Desktop when false.
    bool softwareDirect3D;
    std::vector<std::string> log;  // the console lines, information untagged
    std::optional<Workaround> result;
    const char* qtOpenGLAfter;  // kDefault: still unset
    const char* qtAnglePlatformAfter;
    // True when the setting callback was called; it stays false whenever the probe fails or an
    // inherited variable disables the selection.
    bool settingRead;
};

void PrintTo(const SelectionCase& c, std::ostream* out) {
    *out << c.name;
}

class OpenGLSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(OpenGLSelection, DecidesLogsAndSetsTheVariables) {
    const SelectionCase& c = GetParam();
    ScopedVariable qtOpenGL("QT_OPENGL", c.qtOpenGL);
    ScopedVariable qtAngle("QT_ANGLE_PLATFORM", c.qtAnglePlatform);
    std::ostringstream console;
    logger log{console};
    FakeProbe probe(c.driver);
    bool settingRead = false;
    // A null setting is handed over as an empty string, so the selection cannot tell "never
    // written" from "".
    const auto setting = [&] {
        settingRead = true;
        return QString(c.setting ? c.setting : "");
    };

    const std::optional<Workaround> result =
        select_opengl_driver(probe, setting, {c.softwareDirect3D, "Linux 6.1 (64 bit)"}, log);

    // std::getline strips each newline, so the expected lines carry no trailing "\n".
    std::vector<std::string> lines;
    std::istringstream in(console.str());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines, c.log);
    EXPECT_EQ(result, c.result);
    // Maps kDefault to std::nullopt (still unset) and any other text to that value, matching what
    // variable() returns.
    const auto expected = [](const char* v) {
        return v == kDefault ? std::nullopt : std::optional<std::string>(v);
    };
    EXPECT_EQ(variable("QT_OPENGL"), expected(c.qtOpenGLAfter));
    EXPECT_EQ(variable("QT_ANGLE_PLATFORM"), expected(c.qtAnglePlatformAfter));
    EXPECT_EQ(settingRead, c.settingRead);
}

// Logged with Workaround::None, which leaves both variables unset, as in
// healthy_driver_needs_nothing.
const char kNoWorkaround[] = "No GPU workaround is required";
// The cases show that vendor "Microsoft Corporation" with renderer "GDI Generic" is enough even at
// version "4.5", while lower-case "microsoft"/"gdi generic" is not; the selection then sets
// QT_OPENGL=software.
const char kNoDriver[] =
    "GPUBlacklist: It looks like this Windows has no graphics drivers at all, switching to "
    "software rendering.";
// Chosen for version "1.1.0" when the vendor and renderer are not the GDI pair, for example "Some
// Vendor"/"Some Renderer".
const char kTooOld[] =
    "GPUBlacklist: We need at least OpenGL 2.0, switching to software rendering.";
// Always followed by a second line that picks ANGLE + WARP or Desktop. "Chromium" in the version
// with vendor "Oracle" and renderer "VBox" does not trigger it.
const char kVirtualBoxLine[] =
    "GPUBlacklist: We're most likely on Virtual Box, trying software rendering";

// The cases fix these rules: a failed probe reads no setting and changes nothing. A non-empty
// QT_OPENGL or QT_ANGLE_PLATFORM is reported and left as it is, and the setting is not read. The
// setting is trimmed and lower-cased before matching ("ANGLE-D3D9 " gives ANGLE + D3D9). An
// unsupported value such as " D3D9" is echoed as 'd3d9', ignored, and the automatic rules run. A
// manual "system" overrides the no-driver rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenGLSelection,
    ::testing::Values(
        SelectionCase{"probe_fails_consults_nothing",
                      std::nullopt,
                      nullptr,
                      nullptr,
                      "software",
                      false,
                      {"ERROR: GPUBlacklist: can't load native OpenGL implementation"},
                      std::nullopt,
                      kDefault,
                      kDefault,
                      false},
        SelectionCase{"qt_opengl_set_disables_everything", kGdi, "desktop", nullptr, "angle-d3d11",
                      true,
                      specs(kGdi) +
                          std::vector<std::string>{
                              "WARNING: GPUBlacklist detected that QT_OPENGL variable is set to "
                              "'desktop', GPU blacklist will be disabled"},
                      std::nullopt, "desktop", kDefault, false},
        SelectionCase{
            "qt_angle_platform_set_disables_everything", kHealthy, nullptr, "d3d11", "software",
            false,
            specs(kHealthy) +
                std::vector<std::string>{
                    "WARNING: GPUBlacklist detected that QT_ANGLE_PLATFORM variable is set "
                    "to 'd3d11', GPU blacklist will be disabled"},
            std::nullopt, kDefault, "d3d11", false},
        SelectionCase{"empty_qt_opengl_counts_as_unset", kHealthy, "", nullptr, "", false,
                      specs(kHealthy) + std::vector<std::string>{kNoWorkaround}, Workaround::None,
                      "", kDefault, true},
        SelectionCase{"manual_choice_in_capitals_with_a_blank", kHealthy, nullptr, nullptr,
                      "ANGLE-D3D9 ", false,
                      specs(kHealthy) +
                          std::vector<std::string>{
                              "GPUBlacklist: Manually configured to use Direct3D 9 emulation of "
                              "OpenGL driver",
                              "Applying GPU workaround: ANGLE + D3D9"},
                      Workaround::AngleD3D9, "angle", "d3d9", true},
        SelectionCase{"manual_system_wins_over_a_missing_driver", kGdi, nullptr, nullptr, "system",
                      false,
                      specs(kGdi) +
                          std::vector<std::string>{
                              "GPUBlacklist: Manually configured to use system OpenGL driver",
                              "Applying GPU workaround: Desktop"},
                      Workaround::Desktop, "desktop", kDefault, true},
        SelectionCase{"manual_software", kHealthy, nullptr, nullptr, "software", false,
                      specs(kHealthy) +
                          std::vector<std::string>{
                              "GPUBlacklist: Manually configured to use software OpenGL driver",
                              "Applying GPU workaround: Software"},
                      Workaround::Software, "software", kDefault, true},
        SelectionCase{
            "manual_angle_software", kHealthy, nullptr, nullptr, "\tangle-software", false,
            specs(kHealthy) +
                std::vector<std::string>{
                    "GPUBlacklist: Manually configured to use software Direct3D emulation "
                    "of OpenGL driver",
                    "Applying GPU workaround: ANGLE + WARP"},
            Workaround::AngleWarp, "angle", "warp", true},
        SelectionCase{"manual_angle_d3d11", kHealthy, nullptr, nullptr, "Angle-D3D11", false,
                      specs(kHealthy) +
                          std::vector<std::string>{
                              "GPUBlacklist: Manually configured to use Direct3D 11 emulation of "
                              "OpenGL driver",
                              "Applying GPU workaround: ANGLE + D3D11"},
                      Workaround::AngleD3D11, "angle", "d3d11", true},
        SelectionCase{"unsupported_value_is_ignored", kHealthy, nullptr, nullptr, " D3D9", false,
                      specs(kHealthy) +
                          std::vector<std::string>{
                              "WARNING: GPUBlacklist: OpenGLDriver is set to 'd3d9', which is not "
                              "supported. Ignored.",
                              kNoWorkaround},
                      Workaround::None, kDefault, kDefault, true},
        SelectionCase{
            "unsupported_value_leaves_the_automatic_rules", kGdi, nullptr, nullptr, "d3d9", false,
            specs(kGdi) +
                std::vector<std::string>{
                    "WARNING: GPUBlacklist: OpenGLDriver is set to 'd3d9', which is not "
                    "supported. Ignored.",
                    kNoDriver, "Applying GPU workaround: Software"},
            Workaround::Software, "software", kDefault, true},
        SelectionCase{
            "no_driver_all_three_hold", kGdi, nullptr, nullptr, nullptr, false,
            specs(kGdi) + std::vector<std::string>{kNoDriver, "Applying GPU workaround: Software"},
            Workaround::Software, "software", kDefault, true},
        SelectionCase{"no_driver_two_hold_with_a_modern_version",
                      DriverInfo{"4.5", "Microsoft Corporation", "GDI Generic"}, nullptr, nullptr,
                      nullptr, false,
                      specs({"4.5", "Microsoft Corporation", "GDI Generic"}) +
                          std::vector<std::string>{kNoDriver, "Applying GPU workaround: Software"},
                      Workaround::Software, "software", kDefault, true},
        SelectionCase{"old_version_alone_is_too_old",
                      DriverInfo{"1.1.0", "Some Vendor", "Some Renderer"}, nullptr, nullptr,
                      nullptr, false,
                      specs({"1.1.0", "Some Vendor", "Some Renderer"}) +
                          std::vector<std::string>{kTooOld, "Applying GPU workaround: Software"},
                      Workaround::Software, "software", kDefault, true},
        SelectionCase{
            "tests_are_case_sensitive", DriverInfo{"2.1", "microsoft", "gdi generic"}, nullptr,
            nullptr, nullptr, false,
            specs({"2.1", "microsoft", "gdi generic"}) + std::vector<std::string>{kNoWorkaround},
            Workaround::None, kDefault, kDefault, true},
        SelectionCase{"virtual_machine_with_software_direct3d",
                      DriverInfo{"2.1", "Humper", "Chromium"}, nullptr, nullptr, nullptr, true,
                      specs({"2.1", "Humper", "Chromium"}) +
                          std::vector<std::string>{
                              kVirtualBoxLine,
                              "GPUBlacklist: this is Windows 7+, use software Direct3D driver",
                              "Applying GPU workaround: ANGLE + WARP"},
                      Workaround::AngleWarp, "angle", "warp", true},
        SelectionCase{"virtual_machine_without_software_direct3d", kVirtualBox, nullptr, nullptr,
                      nullptr, false,
                      specs(kVirtualBox) +
                          std::vector<std::string>{
                              kVirtualBoxLine,
                              "GPUBlacklist: this is Linux 6.1 (64 bit), software rendering is "
                              "not supported here. Falling back to hardware OpenGL. Fingers "
                              "crossed...",
                              "Applying GPU workaround: Desktop"},
                      Workaround::Desktop, "desktop", kDefault, true},
        SelectionCase{
            "one_virtual_machine_sign_is_not_enough", DriverInfo{"3.3 Chromium", "Oracle", "VBox"},
            nullptr, nullptr, nullptr, true,
            specs({"3.3 Chromium", "Oracle", "VBox"}) + std::vector<std::string>{kNoWorkaround},
            Workaround::None, kDefault, kDefault, true},
        SelectionCase{"healthy_driver_needs_nothing", kHealthy, nullptr, nullptr, "", false,
                      specs(kHealthy) + std::vector<std::string>{kNoWorkaround}, Workaround::None,
                      kDefault, kDefault, true}),
    tessaly::test::caseName);

// Answers once the test lets it, as a probe still loading the driver's libraries would.
class GatedProbe : public INativeOpenGLProbe {
public:
    // Wraps a FakeProbe so the answer and any error line come only after the test opens the gate.
    GatedProbe(std::shared_future<void> gate, std::optional<DriverInfo> driver)
        : gate_(std::move(gate)), inner_(std::move(driver)) {}
    bool probe(DriverInfo& info, logger& log) override {
        // Blocks the probing thread until the promise behind the shared_future is set.
        gate_.wait();
        return inner_.probe(info, log);
    }

private:
    std::shared_future<void> gate_;
    FakeProbe inner_;
};

// The probe runs while the caller goes on; the variables change only when the caller
// finishes the selection, on its own thread, and the log holds the same lines as ever.
TEST(BackgroundOpenGLSelection, ProbesWhileTheCallerGoesOnAndAppliesOnFinish) {
    // Both variables start unset, so any value seen later was set by the selection.
    ScopedVariable qtOpenGL("QT_OPENGL", nullptr);
    ScopedVariable qtAnglePlatform("QT_ANGLE_PLATFORM", nullptr);
    std::ostringstream console;
    logger log{console};
    std::promise<void> open;
    // The gate is still closed, so reaching the next line shows the constructor does not wait for
    // the probe.
    BackgroundOpenGLSelection selection(
        std::make_unique<GatedProbe>(open.get_future().share(), kGdi), [] { return QString(); },
        SystemFacts{}, log);

    // Even the specs lines are missing while the probe is blocked, since they are logged only
    // after it answers.
    EXPECT_EQ(console.str(), "") << "the probe waits for its gate";
    EXPECT_EQ(variable("QT_OPENGL"), std::nullopt);
    open.set_value();
    // finish waits for the probe's answer, applies the kGdi decision (QT_OPENGL=software), and
    // returns it.
    EXPECT_EQ(selection.finish(), Workaround::Software);
    EXPECT_EQ(variable("QT_OPENGL"), "software");
    EXPECT_THAT(console.str(), ::testing::HasSubstr("Applying GPU workaround: Software\n"));
    // A repeated finish returns the first result and rewrites nothing.
    EXPECT_EQ(selection.finish(), Workaround::Software) << "a second finish changes nothing";
}

// Told when the choice is made, on the selection's thread, the caller can finish without
// waiting; the variables still change only then, on the caller's thread.
TEST(BackgroundOpenGLSelection, SaysWhenDecidedSoThatFinishingNeverWaits) {
    ScopedVariable qtOpenGL("QT_OPENGL", nullptr);
    std::ostringstream console;
    logger log{console};
    std::promise<void> open;
    // Receives the id of the thread that runs the decision callback.
    std::promise<std::thread::id> decided;
    BackgroundOpenGLSelection selection(
        std::make_unique<GatedProbe>(open.get_future().share(), kGdi), [] { return QString(); },
        SystemFacts{}, log, [&] { decided.set_value(std::this_thread::get_id()); });

    std::future<std::thread::id> told = decided.get_future();
    // Waiting 50 ms without a signal shows the callback does not fire while the gate is closed.
    EXPECT_EQ(told.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "told before the probe answered";
    open.set_value();
    ASSERT_EQ(told.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The callback ran on the selection's own thread, not on the test's thread.
    EXPECT_NE(told.get(), std::this_thread::get_id());
    // A decision alone leaves the environment untouched; only finish applies it.
    EXPECT_EQ(variable("QT_OPENGL"), std::nullopt) << "set before finish";
    EXPECT_EQ(selection.finish(), Workaround::Software);
    EXPECT_EQ(variable("QT_OPENGL"), "software");
}

TEST(BackgroundOpenGLSelection, AFailedProbeSetsNothing) {
    ScopedVariable qtOpenGL("QT_OPENGL", nullptr);
    std::ostringstream console;
    logger log{console};
    std::promise<void> open;
    // The gate opens before construction, so the probe fails at once.
    open.set_value();
    bool settingRead = false;
    BackgroundOpenGLSelection selection(
        std::make_unique<GatedProbe>(open.get_future().share(), std::nullopt),
        [&] {
            settingRead = true;
            return QString("software");
        },
        SystemFacts{}, log);

    EXPECT_EQ(selection.finish(), std::nullopt);
    EXPECT_EQ(variable("QT_OPENGL"), std::nullopt);
    // Even the manual "software" choice is never consulted once the probe has failed.
    EXPECT_FALSE(settingRead);
    EXPECT_EQ(console.str(), "ERROR: GPUBlacklist: can't load native OpenGL implementation\n");
}

}  // namespace
}  // namespace toolbox::gpu
