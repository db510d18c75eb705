#pragma once

// SVG path data ("M 0 0 L 10 0 ...") to and from a PathSink.

#include <QString>
#include <QStringView>

#include "path_sink.h"

namespace easel {

// Feeds the whole path syntax to `sink`: absolute and relative commands, implicit repeats,
// shorthand curves, quadratics (raised to cubics, exactly) and arcs (turned into cubics).
// Ends with flush. On malformed data returns false with `error` saying where; the sink may
// then have received part of the path, so a caller that must not keep half a path feeds a
// sink it can throw away.
bool parsePathData(QStringView data, PathSink& sink, QString* error);

// A number as the SVG writer prints it: 12 significant digits, no exponent for everyday
// magnitudes, never "-0".
QString svgNumber(double value);

// Collects what it is fed as SVG path data.
class PathDataWriter : public PathSink {
public:
    void moveTo(const QPointF& p) override;
    void lineTo(const QPointF& p) override;
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override;
    void closePath() override;

    const QString& data() const { return data_; }

private:
    void add(QChar command, std::initializer_list<QPointF> points);

    QString data_;
};

}  // namespace easel
