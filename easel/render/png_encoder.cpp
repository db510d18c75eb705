#include "png_encoder.h"

#include <QBuffer>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "worker_pool.h"

namespace easel {
namespace {

// Deflate's window: a band primed with this much of what comes before it finds every match
// one stream would.
constexpr size_t kWindow = 32 * 1024;
// Rows per band at least: fewer would lose more to each band's flush than threads win.
constexpr int kMinRowsPerBand = 32;

uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// The sum libpng ranks a filtered row by: its bytes taken as signed, without their signs.
uint64_t signedSum(const uint8_t* f, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += static_cast<uint64_t>(std::abs(static_cast<int>(static_cast<int8_t>(f[i]))));
    return sum;
}

// Filters one row of `rowBytes` into out[0] (the filter type) .. out[rowBytes], picking the
// filter whose output has the smallest signedSum, as libpng does. Each filter is its own
// loop: a choice inside the loop costs more than the filtering.
void filterRow(const uint8_t* row, const uint8_t* above, size_t rowBytes, size_t bpp,
               std::vector<uint8_t>& scratch, uint8_t* out) {
    // Sized by the caller to five rows.
    uint8_t* none = scratch.data();
    uint8_t* sub = none + rowBytes;
    uint8_t* up = sub + rowBytes;
    uint8_t* average = up + rowBytes;
    uint8_t* paethed = average + rowBytes;
    const size_t lead = std::min(bpp, rowBytes);
    std::copy_n(row, rowBytes, none);
    for (size_t i = 0; i < lead; ++i) {
        const int b = above ? above[i] : 0;
        sub[i] = row[i];
        up[i] = static_cast<uint8_t>(row[i] - b);
        average[i] = static_cast<uint8_t>(row[i] - b / 2);
        paethed[i] = static_cast<uint8_t>(row[i] - paeth(0, b, 0));
    }
    for (size_t i = lead; i < rowBytes; ++i)
        sub[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
    if (above) {
        for (size_t i = lead; i < rowBytes; ++i)
            up[i] = static_cast<uint8_t>(row[i] - above[i]);
        for (size_t i = lead; i < rowBytes; ++i)
            average[i] = static_cast<uint8_t>(row[i] - (row[i - bpp] + above[i]) / 2);
        for (size_t i = lead; i < rowBytes; ++i)
            paethed[i] =
                static_cast<uint8_t>(row[i] - paeth(row[i - bpp], above[i], above[i - bpp]));
    } else {
        // Nothing above: up is none, average halves the left, Paeth takes the left.
        for (size_t i = lead; i < rowBytes; ++i) {
            up[i] = row[i];
            average[i] = static_cast<uint8_t>(row[i] - row[i - bpp] / 2);
            paethed[i] = sub[i];
        }
    }
    uint64_t best = UINT64_MAX;
    int chosen = 0;
    for (int type = 0; type < 5; ++type) {
        const uint64_t sum = signedSum(scratch.data() + type * rowBytes, rowBytes);
        if (sum < best) {
            best = sum;
            chosen = type;
        }
    }
    out[0] = static_cast<uint8_t>(chosen);
    std::copy_n(scratch.data() + chosen * rowBytes, rowBytes, out + 1);
}

// Raw deflate of `data`, primed with `dictionary`; the last band finishes the stream, the
// others end with a sync flush. False when zlib fails (memory).
bool deflateBand(const uint8_t* data, size_t size, const uint8_t* dictionary, size_t dictionarySize,
                 bool last, QByteArray* out) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    if (dictionarySize > 0)
        deflateSetDictionary(&z, dictionary, static_cast<uInt>(dictionarySize));
    // Runs on a worker, where an exception would end the program: memory refused is a failure.
    const uLong bound = deflateBound(&z, static_cast<uLong>(size)) + 16;
    try {
        if (bound > static_cast<uLong>(std::numeric_limits<int>::max()))
            throw std::bad_alloc();
        out->resize(static_cast<int>(bound));
    } catch (const std::bad_alloc&) {
        deflateEnd(&z);
        return false;
    }
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(out->data());
    z.avail_out = static_cast<uInt>(out->size());
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
    out->resize(static_cast<int>(z.total_out));
    deflateEnd(&z);
    return ok;
}

void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    char length[4];
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), length);
    png.append(length, 4);
    const int start = png.size();
    png.append(type, 4);
    png.append(data);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + start),
                            static_cast<uInt>(png.size() - start));
    char check[4];
    qToBigEndian<quint32>(static_cast<quint32>(crc), check);
    png.append(check, 4);
}

QByteArray bigEndian(std::initializer_list<quint32> words) {
    QByteArray bytes;
    for (quint32 w : words) {
        char b[4];
        qToBigEndian<quint32>(w, b);
        bytes.append(b, 4);
    }
    return bytes;
}

QByteArray qtPng(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

// One band's deflated bytes, with the checksums the stream and its chunk need: bands are
// summed on their own threads, and the sums combined in order.
struct Band {
    QByteArray bytes;
    uLong adler = 0;  // of the band's filtered bytes
    uLong crc = 0;    // of its deflated bytes
    size_t filteredSize = 0;
    bool ok = false;
};

// The PNG file: IHDR, pHYs when `image` has a resolution, one IDAT holding the zlib stream of
// the bands, IEND.
QByteArray assemble(const QImage& image, const QSize& size, bool alpha,
                    const std::vector<Band>& bands) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header =
        bigEndian({static_cast<quint32>(size.width()), static_cast<quint32>(size.height())});
    header.append(char(8)).append(char(alpha ? 6 : 2)).append(3, char(0));
    appendChunk(png, "IHDR", header);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray phys = bigEndian({static_cast<quint32>(image.dotsPerMeterX()),
                                     static_cast<quint32>(image.dotsPerMeterY())});
        phys.append(char(1));  // the unit is the metre
        appendChunk(png, "pHYs", phys);
    }
    // The zlib stream: its header (deflate, 32 KiB window, default level), the bands, and the
    // Adler-32 of everything inflated, big-endian.
    static const char kIdat[] = {'I', 'D', 'A', 'T', '\x78', '\x9c'};
    uLong adler = adler32(0, nullptr, 0);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(kIdat), sizeof kIdat);
    size_t length = 2 + 4;
    for (const Band& band : bands) {
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredSize));
        crc = crc32_combine(crc, band.crc, static_cast<z_off_t>(band.bytes.size()));
        length += static_cast<size_t>(band.bytes.size());
    }
    // A QByteArray holds less than 2 GiB; a picture that would not fit is refused whole.
    if (length > static_cast<size_t>(std::numeric_limits<int>::max()) - 1024 -
                     static_cast<size_t>(png.size()))
        return QByteArray();
    const QByteArray adlerBytes = bigEndian({static_cast<quint32>(adler)});
    crc = crc32(crc, reinterpret_cast<const Bytef*>(adlerBytes.constData()), 4);
    png.reserve(png.size() + static_cast<int>(length) + 24);
    png.append(bigEndian({static_cast<quint32>(length)}));
    png.append(kIdat, sizeof kIdat);
    for (const Band& band : bands)
        png.append(band.bytes);
    png.append(adlerBytes);
    png.append(bigEndian({static_cast<quint32>(crc)}));
    appendChunk(png, "IEND", QByteArray());
    return png;
}

}  // namespace

QByteArray encodePng(const QImage& image) {
    const QImage::Format f = image.format();
    const bool alpha = f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    if (image.isNull() || (!alpha && f != QImage::Format_RGB32))
        return qtPng(image);
    const QImage rows =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (rows.isNull())
        return QByteArray();
    const int height = rows.height();
    const size_t bpp = alpha ? 4 : 3;
    const size_t rowBytes = static_cast<size_t>(rows.width()) * bpp;
    const int bands = std::clamp(height / kMinRowsPerBand, 1, workerCount());
    auto bandBytes = [&](int k) {
        return std::make_pair((rowBytes + 1) * static_cast<size_t>(height * k / bands),
                              (rowBytes + 1) * static_cast<size_t>(height * (k + 1) / bands));
    };

    // Filtered rows, each one byte longer for its filter type, all bands in one buffer so that
    // a band's dictionary is simply the bytes before it.
    std::vector<uint8_t> filtered;
    try {
        filtered.resize((rowBytes + 1) * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
    // The rows' scratch is allocated here: an exception on a worker would end the program.
    std::vector<std::vector<uint8_t>> scratch(static_cast<size_t>(bands));
    std::vector<Band> deflated(static_cast<size_t>(bands));
    try {
        for (auto& rowsScratch : scratch)
            rowsScratch.resize(5 * rowBytes);
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
    runInParallel(bands, [&](int k) {
        for (int y = height * k / bands; y < height * (k + 1) / bands; ++y)
            filterRow(rows.constScanLine(y), y > 0 ? rows.constScanLine(y - 1) : nullptr, rowBytes,
                      bpp, scratch[static_cast<size_t>(k)],
                      filtered.data() + (rowBytes + 1) * static_cast<size_t>(y));
    });
    runInParallel(bands, [&](int k) {
        const auto [begin, end] = bandBytes(k);
        const size_t primed = std::min(begin, kWindow);
        Band& band = deflated[static_cast<size_t>(k)];
        band.ok =
            deflateBand(filtered.data() + begin, end - begin, filtered.data() + begin - primed,
                        primed, k + 1 == bands, &band.bytes);
        band.adler = adler32_z(adler32(0, nullptr, 0), filtered.data() + begin, end - begin);
        band.crc = crc32_z(0, reinterpret_cast<const Bytef*>(band.bytes.constData()),
                           static_cast<size_t>(band.bytes.size()));
        band.filteredSize = end - begin;
    });
    for (const Band& band : deflated)
        if (!band.ok)
            return QByteArray();
    return assemble(image, rows.size(), alpha, deflated);
}

}  // namespace easel
