/*
 * Tests the error-reporting layer from several sides: the dispatcher that passes each event to its
 * registered handlers, the top-level path that turns a caught exception into a logged fatal event
 * and an exit code, the messages the exception classes build, the system description string, and
 * the Qt-side handler that collects reports and shows dialogs. ConsoleCapture redirects the
 * process logger's console into a string for its lifetime, so console text can be compared
 * exactly. The Qt tests share one application object from app(). Events raised on a worker thread
 * are only checked after the test runs the event loop once.
 */
#include "error_dispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QSignalSpy>

#include "case_name.h"
#include "exceptions.h"
#include "logger.h"
#include "qt_error_handling.h"
#include "system_info.h"
#include "temp_env.h"

namespace {

using toolbox::error::dispatcher;
using toolbox::error::event;

// Builds the application on the first call and never deletes it, so every test shares it. argc and
// argv are static because QCoreApplication keeps referring to them for as long as it lives.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "diagnostics_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// The log handlers write through the process logger; its console is captured here and the
// logger is never named, so nothing reaches a file.
class ConsoleCapture {
public:
    ConsoleCapture() { toolbox::logger::instance().set_console(text_); }
    // Points the console back at std::cout, so that once this object is destroyed the logger is
    // not left writing to this object's stream.
    ~ConsoleCapture() { toolbox::logger::instance().set_console(std::cout); }
    std::string str() const { return text_.str(); }

private:
    std::ostringstream text_;
};

// One row of the fatal-exception table. raise throws the exception under test, flags is the exact
// flag value the dispatched event must carry, and console is the exact text the two log handlers
// must produce.
struct TopLevelCase {
    const char* name;
    void (*raise)();
    unsigned flags;
    const char* console;
};

// Lets gtest label a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const TopLevelCase& c, std::ostream* out) {
    *out << c.name;
}

class TopLevelHandling : public ::testing::TestWithParam<TopLevelCase> {};

// The two log handlers write into the captured console, and the lambda records what reaches it.
// report_fatal_exception is called inside the catch block, where the exception in flight is still
// the current one, and must return -1.
TEST_P(TopLevelHandling, LogsTheFatalEventAndExitsWithMinusOne) {
    ConsoleCapture console;
    dispatcher d;
    std::vector<event> seen;
    d.register_handler(toolbox::error::log_summary);
    d.register_handler(toolbox::error::log_description);
    d.register_handler([&seen](const event& e) { seen.push_back(e); });

    int code = 0;
    try {
        GetParam().raise();
    } catch (...) {
        code = toolbox::error::report_fatal_exception("int main(int, char**)", d);
    }

    EXPECT_EQ(code, -1);
    // ASSERT rather than EXPECT, because the lines after it index seen[0].
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].flags, GetParam().flags);
    EXPECT_EQ(seen[0].location, "int main(int, char**)");
    EXPECT_EQ(console.str(), GetParam().console);
}

// Four throws: a standard exception, an application exception, a toolbox exception, and a bare
// int. The standard and int rows expect a second ERROR line followed by a blank line; the other
// two expect the summary line alone. For the int, the summary reads "An uncaught exception" and
// the second line reads "Unknown fatal error".
INSTANTIATE_TEST_SUITE_P(
    Caught, TopLevelHandling,
    ::testing::Values(
        TopLevelCase{"standard_exception", [] { throw std::runtime_error("disk on fire"); }, 3,
                     "ERROR: Error dispatcher got fatal event at location 'int main(int, char**)' "
                     "message = disk on fire\nERROR: disk on fire\n\n"},
        TopLevelCase{"application_exception",
                     [] { throw FactoryException(QString::fromUtf8("Kegel\xC3\xA4")); }, 2,
                     "ERROR: Error dispatcher got fatal event at location 'int main(int, char**)' "
                     "message = Can't create object of type Kegel\xC3\xA4\n"},
        TopLevelCase{"toolbox_exception", [] { throw toolbox::error::exception("no tool", 7); }, 2,
                     "ERROR: Error dispatcher got fatal event at location 'int main(int, char**)' "
                     "message = no tool\n"},
        TopLevelCase{"unknown", [] { throw 42; }, 3,
                     "ERROR: Error dispatcher got fatal event at location 'int main(int, char**)' "
                     "message = An uncaught exception\nERROR: Unknown fatal error\n\n"}),
    tessaly::test::caseName);

// The handlers are called directly, without a dispatcher. The warning flag turns both prefixes
// into WARNING and the wording into "non-fatal", and the description line is followed by an empty
// line.
TEST(ErrorDispatch, WarningsLogAtWarningLevelAndNonFatal) {
    ConsoleCapture console;
    event e;
    e.flags = toolbox::error::warning | toolbox::error::show_description;
    e.location = "here";
    e.description = "careful";
    e.message = "short";
    toolbox::error::log_summary(e);
    toolbox::error::log_description(e);
    EXPECT_EQ(console.str(),
              "WARNING: Error dispatcher got non-fatal event at location 'here' message = short\n"
              "WARNING: careful\n\n");
    EXPECT_STREQ(toolbox::error::severity(e), "Warning");
}

// The first handler raises a second event while it is handling the first. The expected order shows
// that raise runs every handler for the inner event before the outer event reaches the second
// handler. Dispatch is therefore synchronous and may be re-entered from a handler.
TEST(ErrorDispatch, CallsHandlersInRegistrationOrderAndLetsThemRaiseAgain) {
    dispatcher d;
    std::vector<std::string> calls;
    d.register_handler([&](const event& e) {
        calls.push_back("first " + e.message);
        if (e.message == "outer") {
            event inner;
            inner.message = "inner";
            d.raise(inner);
        }
    });
    d.register_handler([&](const event& e) { calls.push_back("second " + e.message); });
    event outer;
    outer.message = "outer";
    d.raise(outer);
    EXPECT_THAT(calls, ::testing::ElementsAre("first outer", "first inner", "second inner",
                                              "second outer"));
}

TEST(Exceptions, BuildTheirMessages) {
    EXPECT_EQ(FileException("/a/b.svg", "Can't read").message(), "Can't read\nFile: /a/b.svg");
    EXPECT_EQ(FileException("/a/b.svg", "Can't read").filePath(), "/a/b.svg");
    EXPECT_EQ(InvalidParameterException("resize", "width", "must be positive").message(),
              "Invalid parameter 'width' passed to method 'resize':\nmust be positive");
    EXPECT_EQ(ObjectLoadingException("Layer 1", "broken").message(),
              "Error loading object 'Layer 1':\nbroken");
    // The largest unsigned long long value must appear in full in the message.
    EXPECT_EQ(OutOfMemoryException("No room", 18446744073709551615ull).message(),
              "No room\nAttempted to allocate 18446744073709551615 bytes");
    // A placeholder inside an argument is text, not a place for the next argument.
    EXPECT_EQ(OutOfMemoryException("100%1 full", 5).message(),
              "100%1 full\nAttempted to allocate 5 bytes");
    // what() is expected to return exactly the UTF-8 bytes the QString was built from.
    EXPECT_STREQ(LogicException(QString::fromUtf8("\xC3\xA9t\xC3\xA9")).what(),
                 "\xC3\xA9t\xC3\xA9");
    // Binding the temporary to a base-class const reference keeps it alive for the rest of the
    // scope, and message() called through the base still yields the derived text.
    const LoadingException& loading = ObjectLoadingException("o", "t");
    EXPECT_EQ(loading.message(), "Error loading object 'o':\nt");
}

TEST(SystemInfo, DescribesNameReleaseAndWordSize) {
    // Expects a name of letters, a release made of digits, dots or question marks, and the word
    // size in parentheses.
    EXPECT_THAT(toolbox::system_description(),
                ::testing::MatchesRegex("[A-Za-z]+ [0-9.?]+ \\((32|64) bit\\)"));
}

// --- the user-interface side ---

event makeEvent(unsigned flags, const std::string& description) {
    event e;
    e.flags = flags;
    e.location = "test";
    e.description = description;
    // message duplicates description, so the dialog texts compared below hold whichever field the
    // handler chooses to show.
    e.message = description;
    return e;
}

// Calls app() before QtErrorHandling is used, and replaces the dialog presenter so each dialog is
// recorded in shown, with its text and fatal flag, instead of being displayed.
class ErrorDialogs : public ::testing::Test {
protected:
    ErrorDialogs() {
        app();
        handling.setDialogPresenter([this](const QString& text, bool fatal) {
            shown.push_back({text, fatal});
        });
    }

    // Raises from another thread, as a worker would, so that the events queue up and are
    // checked together on the next turn of the event loop.
    void raiseFromWorker(const std::vector<event>& events) {
        std::thread worker([&] {
            for (const event& e : events) {
                handling.report(e);
            }
        });
        // Joining first means every report has been made before processEvents runs the queued work
        // in a single turn.
        worker.join();
        QCoreApplication::processEvents();
    }

    struct Shown {
        QString text;
        bool fatal;
    };
    QtErrorHandling handling;
    std::vector<Shown> shown;
};

// Of the three fatal events, only one dialog appears. It carries the first description flagged for
// the user, and the error signal fires once. All three events still enter the report list.
TEST_F(ErrorDialogs, TwoFatalEventsTogetherShowOneDialogWithTheFirstDescription) {
    QSignalSpy errors(&handling, &QtErrorHandling::error);
    raiseFromWorker(
        {makeEvent(toolbox::error::fatal, "not for the user"),
         makeEvent(toolbox::error::fatal | toolbox::error::show_description, "first"),
         makeEvent(toolbox::error::fatal | toolbox::error::show_description, "second")});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].fatal);
    EXPECT_EQ(shown[0].text, QtErrorHandling::dialogText("first", true));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(handling.reports().size(), 3);
}

// Reported on the test thread without running the loop, yet the first fatal event is shown at
// once, even with an empty description. Every later event, fatal or not, adds no dialog.
TEST_F(ErrorDialogs, NothingIsShownAfterTheFirstFatalEvent) {
    handling.report(makeEvent(toolbox::error::fatal, ""));
    handling.report(makeEvent(toolbox::error::show_description, "later"));
    handling.report(makeEvent(toolbox::error::fatal | toolbox::error::show_description, "again"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].fatal);
    EXPECT_EQ(shown[0].text, QtErrorHandling::dialogText("", true));
}

// An event with flags 0 produces no dialog. show_description events are shown as their bare
// description, without the fatal wording, and a warning flag does not stop that.
TEST_F(ErrorDialogs, NonFatalEventsShowOnlyWhatIsMeantForTheUser) {
    raiseFromWorker({makeEvent(0, "log only"), makeEvent(toolbox::error::show_description, "a"),
                     makeEvent(toolbox::error::warning | toolbox::error::show_description, "b")});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "a");
    EXPECT_FALSE(shown[0].fatal);
    EXPECT_EQ(shown[1].text, "b");
}

// Reports made on the worker thread still become children of handling that live in its thread.
// Each exposes type and message properties, and reportsChanged fires once per report. Setting the
// checked count to the value it already holds emits nothing, while clear empties the list, resets
// the count to 0 and emits once.
TEST_F(ErrorDialogs, ReportsListEveryEventForTheInterface) {
    QSignalSpy reportsChanged(&handling, &QtErrorHandling::reportsChanged);
    raiseFromWorker({makeEvent(toolbox::error::warning, "w"), makeEvent(0, "e")});
    handling.report(makeEvent(toolbox::error::fatal, "f"));
    handling.setCheckedReportsCount(2);

    ASSERT_EQ(handling.reports().size(), 3);
    std::vector<std::pair<QString, QString>> seen;
    for (QObject* object : handling.reports()) {
        EXPECT_EQ(object->parent(), &handling);
        EXPECT_EQ(object->thread(), handling.thread());
        seen.emplace_back(object->property("type").toString(),
                          object->property("message").toString());
    }
    EXPECT_THAT(seen, ::testing::ElementsAre(std::make_pair(QString("Warning"), QString("w")),
                                             std::make_pair(QString("Error"), QString("e")),
                                             std::make_pair(QString("Fatal Error"), QString("f"))));
    EXPECT_EQ(reportsChanged.count(), 3);

    QSignalSpy countChanged(&handling, &QtErrorHandling::checkedReportsCountChanged);
    handling.setCheckedReportsCount(2);
    EXPECT_EQ(countChanged.count(), 0);
    handling.clear();
    EXPECT_TRUE(handling.reports().isEmpty());
    EXPECT_EQ(handling.checkedReportsCount(), 0);
    EXPECT_EQ(countChanged.count(), 1);
}

// The fatal text wraps the description between the support request and an apology. An empty
// description drops the "Error description" section, and non-fatal text is returned unchanged.
TEST(ErrorDialogText, FatalTextAsksForTheLogsAndCarriesTheDescription) {
    const QString withDescription = QtErrorHandling::dialogText("Broken pipe", true);
    EXPECT_EQ(withDescription,
              "A fatal error has occurred, please report it to\n" TESSALY_SUPPORT_EMAIL
              " with attached log files.\nWe have opened system folder with logs for you.\n"
              "\nError description:\nBroken pipe\n\nSorry for the inconvenience.");
    EXPECT_FALSE(QtErrorHandling::dialogText("", true).contains("Error description"));
    EXPECT_EQ(QtErrorHandling::dialogText("just this", false), "just this");
    // The folder the report opens is the one the log is written to.
    tessaly::test::ScopedTempRoot root;
    EXPECT_EQ(QtErrorHandling::logFolder(), QString::fromStdString(root.path()) + "/tessaly");
}

}  // namespace
