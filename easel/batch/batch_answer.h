#pragma once

// Batch mode's standard output: JSON lines only. What the plug-in and its companion wrote there
// during the job is sorted here; a job whose result was not written ends with Easel's own line,
// so that the last line never reports a success that did not happen. Used on the batch job's
// thread.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTextStream>

#include <cstdint>
#include <functional>

namespace easel {

struct JobOutput {
    QByteArray json;     // the lines that are JSON objects, in their order, each ending in '\n'
    QJsonObject answer;  // the last of them: the companion's answer; empty when there is none
};

// Splits what was written to standard output during the job: JSON lines are kept, any other
// line (a log line, a note of the pipe's) goes to `err` as it was.
JobOutput sortJobOutput(const QByteArray& captured, QTextStream& err);

// Easel's last line for a job that wrote nothing, or not all it was asked to:
// {"written":false,"exit":CODE,"output":FILE,"error":WHY}.
QByteArray notWrittenLine(int exitCode, const QString& output, const QString& why);

// When the companion's `answer` is the refusal of a cone whose radii differ by more than the
// label's height, says the figures (in the document's unit `rulerUnits`) and what would work,
// and returns true.
bool explainSteepCone(const QJsonObject& answer, int16_t rulerUnits,
                      const std::function<void(const QString&)>& say);

}  // namespace easel
