// The parallel PNG encoder against Qt's own reader: every picture must come back with exactly
// the pixels Qt's writer would have stored, its resolution, and a stream that any inflater
// takes whole.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include "png_encoder.h"

namespace easel {
namespace {

// A picture with content worth filtering: gradients, shapes with soft edges, noise, and
// transparency that must survive unpremultiplying.
QImage busyPicture(const QSize& size, QImage::Format format) {
    QImage image(size, format);
    image.fill(Qt::transparent);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (random.bounded(5) == 0)
                image.setPixelColor(
                    x, y, QColor(x % 256, y % 256, random.bounded(256), random.bounded(256)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 40, 90, 140));
    painter.drawEllipse(
        QRectF(size.width() * 0.1, size.height() * 0.1, size.width() * 0.7, size.height() * 0.8));
    return image;
}

QImage qtRoundTrip(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QImage::fromData(png, "PNG");
}

struct EncoderCase {
    const char* name;
    QSize size;
    QImage::Format format;
};

class PngEncoder : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(PngEncoder, StoresWhatQtsWriterStores) {
    const EncoderCase c = GetParam();
    QImage image = busyPicture(c.size, c.format);
    image.setDotsPerMeterX(5906);  // 150 dpi
    image.setDotsPerMeterY(11811);
    const QByteArray png = encodePng(image);
    ASSERT_FALSE(png.isEmpty());
    const QImage back = QImage::fromData(png, "PNG");
    ASSERT_FALSE(back.isNull()) << "the PNG does not read back";
    const QImage expected = qtRoundTrip(image);
    ASSERT_EQ(back.size(), expected.size());
    EXPECT_EQ(back.hasAlphaChannel(), expected.hasAlphaChannel());
    int differing = 0;
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
            differing += back.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0) << "pixels differ from Qt's writer";
    EXPECT_EQ(back.dotsPerMeterX(), 5906);
    EXPECT_EQ(back.dotsPerMeterY(), 11811);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PngEncoder,
    ::testing::Values(EncoderCase{"OnePixel", {1, 1}, QImage::Format_ARGB32_Premultiplied},
                      EncoderCase{"OneRow", {700, 1}, QImage::Format_ARGB32_Premultiplied},
                      EncoderCase{"OneColumn", {1, 700}, QImage::Format_ARGB32},
                      // Rows that split unevenly into many bands, and a band's window reaching back
                      // over more than one band before it.
                      EncoderCase{"ManyBands", {1201, 997}, QImage::Format_ARGB32_Premultiplied},
                      EncoderCase{"WideRows", {9000, 300}, QImage::Format_ARGB32_Premultiplied},
                      EncoderCase{"Opaque", {640, 480}, QImage::Format_RGB32},
                      // Left to Qt's writer.
                      EncoderCase{"Grey", {300, 200}, QImage::Format_Grayscale8}),
    [](const ::testing::TestParamInfo<EncoderCase>& c) { return c.param.name; });

TEST(PngEncoderRefuses, ANullPicture) {
    EXPECT_TRUE(encodePng(QImage()).isEmpty());
}

}  // namespace
}  // namespace easel
