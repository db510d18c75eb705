/*
 * Turns what the job left on standard output into kept JSON lines and a final answer, builds the
 * line Easel ends an unwritten job with, and turns the companion's refusal of a too-steep cone
 * into advice passed to a caller's callback.
 */
#include "batch_answer.h"

#include <QJsonDocument>
#include <QList>

#include <cmath>

#include "label_print.h"

namespace easel {

JobOutput sortJobOutput(const QByteArray& captured, QTextStream& err) {
    JobOutput out;
    const QList<QByteArray> lines = captured.split('\n');
    for (int k = 0; k < lines.size(); ++k) {
        const QByteArray& line = lines[k];
        // Splitting text that ends in a newline leaves one empty piece after it; only that last
        // piece is skipped, so an empty line in the middle still goes to err.
        if (k + 1 == lines.size() && line.isEmpty())
            break;
        const QJsonDocument json = QJsonDocument::fromJson(line);
        if (json.isObject()) {
            out.json += line + '\n';
            // Each object line replaces the answer, so it ends as the last one: for the lines A, a
            // log line, B, json holds A and B and answer is B.
            out.answer = json.object();
        } else {
            err << QString::fromUtf8(line) << '\n';
        }
    }
    err.flush();
    return out;
}

QByteArray notWrittenLine(int exitCode, const QString& output, const QString& why) {
    const QJsonObject line{
        {"written", false}, {"exit", exitCode}, {"output", output}, {"error", why}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

bool explainSteepCone(const QJsonObject& answer, int16_t rulerUnits,
                      const std::function<void(const QString&)>& say) {
    // The plug-in's own words, which its label window shows as they are.
    if (!answer.value("error").toString().startsWith(
            "The difference between two cone radiuses is bigger than the label height"))
        return false;
    const double top = answer.value("diameterTop").toDouble();
    const double bottom = answer.value("diameterBottom").toDouble();
    const double height = answer.value("labelHeight").toDouble();
    if (!(top > 0 && bottom > 0 && height > 0))
        return false;
    auto length = [&](double points) { return print::describeLength(points, rulerUnits); };
    // Example in points: top 200, bottom 80 and height 50 give a difference of 60, above 50;
    // widest is 100, so the bottom must reach 100 or the top drop to 180.
    const double difference = std::fabs(top - bottom) / 2;
    say(QString("the cone cannot be made from this artwork: its radii differ by %1, more than "
                "the label's height of %2")
            .arg(length(difference), length(height)));
    // The label must be at least as high as the radii differ; or the diameters may differ by
    // at most twice the label's height.
    say(QString("a label at least %1 high would do").arg(length(difference)));
    const double widest = 2 * height;
    if (top > bottom) {
        say(QString("or, keeping the top of %1, a bottom of at least %2; keeping the bottom of "
                    "%3, a top of at most %4")
                .arg(length(top), length(top - widest), length(bottom), length(bottom + widest)));
    } else {
        say(QString("or, keeping the top of %1, a bottom of at most %2; keeping the bottom of "
                    "%3, a top of at least %4")
                .arg(length(top), length(top + widest), length(bottom), length(bottom - widest)));
    }
    return true;
}

}  // namespace easel
