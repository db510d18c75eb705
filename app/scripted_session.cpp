/*
 * Plays a LabelScript through the same AppController calls the window uses, then reports the
 * controller's last answer as JSON. playScript first asks for the plug-in's information and gives
 * up, uncommitted, unless infoChanged fires during that call. It then converts the given diameters
 * with the controller's unit scale, sends each diameter and the alignment only when the script has
 * it, and commits only when asked and no error is reported. runScriptedSession parses the text,
 * prints the outcome as one compact JSON line and maps it to an exit code.
 */
#include "scripted_session.h"

#include <cstdio>

#include <QJsonDocument>

#include "app_controller.h"
#include "logger.h"

namespace {

// Lengths in points. The label's size and the cone's diameters let a script say why a cone
// was refused, and what would be accepted, without knowing the document.
QJsonObject lastAnswer(const AppController& controller, bool committed) {
    return QJsonObject{{"committed", committed},
                       {"flat", controller.flat()},
                       {"overlaps", controller.overlaps()},
                       {"circumference", controller.circumference()},
                       {"error", controller.error()},
                       {"labelWidth", controller.labelWidth()},
                       {"labelHeight", controller.labelHeight()},
                       {"diameterTop", controller.diameterTop()},
                       {"diameterBottom", controller.diameterBottom()}};
}

}  // namespace

ScriptOutcome playScript(AppController& controller, const LabelScript& script) {
    bool informed = false;
    // The flag is set only if infoChanged is emitted while requestInformation runs. Disconnecting
    // right after keeps a later emission from writing to this local once the function has
    // returned.
    const QMetaObject::Connection watch = QObject::connect(&controller, &AppController::infoChanged,
                                                           [&informed] { informed = true; });
    controller.requestInformation();
    QObject::disconnect(watch);
    if (!informed) {
        return {false, lastAnswer(controller, false)};
    }

    // Both diameters are judged before either is sent, so a refused one leaves the document
    // as the starting cone made it.
    const double scale = controller.unitScale();
    // A missing diameter becomes 0 but is never sent, so the controller keeps its current value.
    const double bottom = script.bottom ? script.bottom->toPoints(scale) : 0;
    const double top = script.top ? script.top->toPoints(scale) : 0;
    if (script.bottom) {
        controller.setDiameterBottom(bottom);
    }
    if (script.top) {
        controller.setDiameterTop(top);
    }
    if (script.alignment) {
        controller.setAlignment(*script.alignment);
    }

    // Short-circuits: with commit unset or a non-empty error, commit() is never called and
    // committed stays false.
    const bool committed = script.commit && controller.error().isEmpty() && controller.commit();
    return {committed, lastAnswer(controller, committed)};
}

int runScriptedSession(AppController& controller, const QString& scriptText) {
    int code = ScriptNotCommitted;
    try {
        const ScriptOutcome outcome = playScript(controller, LabelScript::parse(scriptText));
        const QByteArray line = QJsonDocument(outcome.result).toJson(QJsonDocument::Compact);
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
        std::fputc('\n', stdout);
        // Flushed so that a reader of the pipe gets the whole line before the program quits.
        std::fflush(stdout);
        code = outcome.committed ? ScriptCommitted : ScriptNotCommitted;
    } catch (const ScriptError& e) {
        toolbox::logstream(toolbox::log_level::error)
            << "TESSALY_SCRIPT refused: " << e.what() << ". The job is cancelled.";
        code = ScriptMalformed;
    }
    // Reached both after a played script and after a ScriptError, so either path ends through the
    // controller's shutdown.
    controller.quit();
    return code;
}
