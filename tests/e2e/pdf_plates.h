#pragma once

// Ghostscript's separations of a PDF, read back plate by plate, for the print tests.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tessaly::e2e {

// One plate of Ghostscript's tiffsep device written uncompressed: 8 bits a pixel, in strips.
struct Plate {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;  // 0 none, 255 full
    bool operator==(const Plate& o) const {
        return width == o.width && height == o.height && ink == o.ink;
    }
};

inline std::optional<Plate> readPlate(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    const std::vector<uint8_t> d(bytes.begin(), bytes.end());
    auto u16 = [&](size_t at) -> uint32_t {
        return at + 2 <= d.size() ? uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 : 0;
    };
    auto u32 = [&](size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };
    if (!bytes.startsWith("II*"))
        return std::nullopt;
    std::map<int, std::vector<uint32_t>> tags;
    const uint32_t ifd = u32(4);
    for (uint32_t k = 0, n = u16(ifd); k < n; ++k) {
        const size_t e = ifd + 2 + 12 * k;
        const uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4);
        const uint32_t size = type == 3 ? 2 : 4;
        const size_t at = count * size <= 4 ? e + 8 : u32(e + 8);
        for (uint32_t j = 0; j < count && j < 100000; ++j)
            tags[int(tag)].push_back(size == 2 ? u16(at + 2 * j) : u32(at + 4 * j));
    }
    if (tags[258] != std::vector<uint32_t>{8} || tags[259] != std::vector<uint32_t>{1})
        return std::nullopt;
    Plate p;
    p.width = int(tags[256].at(0));
    p.height = int(tags[257].at(0));
    const bool whiteIsZero = tags[262].at(0) == 0;
    for (size_t s = 0; s < tags[273].size(); ++s) {
        const size_t from = tags[273][s], to = from + tags[279].at(s);
        if (to > d.size())
            return std::nullopt;
        for (size_t k = from; k < to; ++k)
            p.ink.push_back(whiteIsZero ? d[k] : uint8_t(255 - d[k]));
    }
    if (p.ink.size() != size_t(p.width) * size_t(p.height))
        return std::nullopt;
    return p;
}

// Ghostscript's separations of `pdf` at `dpi` into `folder`, as plate(<name>).tif. Pages are
// rendered whole, not in bands: banded rendering places a few edge pixels differently when
// another page's content differs.
inline bool separate(const QString& pdf, const QString& folder, int dpi, QString* why) {
    QDir().mkpath(folder);
    QProcess gs;
    gs.start("gs", {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-dMaxBitmap=2000000000",
                    "-sDEVICE=tiffsep", "-sCompression=none", QString("-r%1").arg(dpi),
                    "-sOutputFile=" + QDir(folder).filePath("plate.tif"), pdf});
    if (!gs.waitForFinished(120000)) {
        gs.kill();
        gs.waitForFinished(5000);
        *why = "Ghostscript did not finish: " + gs.errorString();
        return false;
    }
    *why = QString::fromLocal8Bit(gs.readAllStandardError());
    return gs.exitStatus() == QProcess::NormalExit && gs.exitCode() == 0;
}

}  // namespace tessaly::e2e
