// libFuzzer target: SVG path data as the reader takes it (into anchors, as documents keep
// paths) and as the writer prints it. What the writer prints must read back.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "svg_path_data.h"

namespace {

// Feeds two sinks at once.
class Both : public easel::PathSink {
public:
    Both(easel::PathSink& a, easel::PathSink& b) : a_(a), b_(b) {}
    void moveTo(const QPointF& p) override {
        a_.moveTo(p);
        b_.moveTo(p);
    }
    void lineTo(const QPointF& p) override {
        a_.lineTo(p);
        b_.lineTo(p);
    }
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override {
        a_.curveTo(c1, c2, p);
        b_.curveTo(c1, c2, p);
    }
    void closePath() override {
        a_.closePath();
        b_.closePath();
    }
    void flush() override {
        a_.flush();
        b_.flush();
    }

private:
    easel::PathSink& a_;
    easel::PathSink& b_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    easel::AnchorBuilder anchors;
    easel::PathDataWriter writer;
    Both both(anchors, writer);
    QString error;
    if (!easel::parsePathData(text, both, &error))
        return 0;
    anchors.take();
    easel::PathDataWriter again;
    if (!easel::parsePathData(writer.data(), again, &error)) {
        std::fprintf(stderr, "the writer's path data does not read back: %s\n%s\n",
                     qPrintable(error), qPrintable(writer.data()));
        std::abort();
    }
    return 0;
}
