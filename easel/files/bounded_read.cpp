/*
 * Reads a whole regular file within a byte limit and unpacks gzip data within one. readRegularFile
 * opens through the native layer, refuses anything but an opened regular file and checks the
 * reported size. It then reads into a buffer that doubles but never grows past one byte over the
 * limit, so an overrun shows without reading on. unpackGzip inflates in fixed chunks and stops
 * before any chunk would take the output over its limit.
 */
#include "bounded_read.h"

#include <zlib.h>

#include <algorithm>

#include "regular_file.h"

namespace easel {

// Zero or an exact multiple of 1 MiB reads as "N MB", such as "64 MB"; any other count reads as "N
// bytes".
QString byteLimitText(qint64 bytes) {
    return bytes % (1024 * 1024) == 0 ? QString("%1 MB").arg(bytes / (1024 * 1024))
                                      : QString("%1 bytes").arg(bytes);
}

ReadStatus readRegularFile(const QString& path, qint64 maxBytes, QByteArray* data, QString* error) {
    data->clear();
    auto say = [&](const QString& why) {
        if (error)
            *error = why;
    };
    native::NativeFile file = 0;
    std::int64_t size = 0;
    std::string reason;
    switch (
        native::openRegularFile(path.toStdString(), native::Links::Follow, &file, &size, &reason)) {
        case native::OpenResult::Opened:
            break;
        case native::OpenResult::Missing:
            say("no such file");
            return ReadStatus::Missing;
        case native::OpenResult::NotRegular:
        case native::OpenResult::Link:  // links are followed
            say("it is a FIFO, a device or a folder, not a file");
            return ReadStatus::NotRegular;
        case native::OpenResult::Failed:
            say(QString::fromStdString(reason));
            return ReadStatus::Failed;
    }
    const QString tooLarge = QString("it is larger than %1").arg(byteLimitText(maxBytes));
    if (size > maxBytes) {
        native::closeFile(file);
        say(tooLarge);
        return ReadStatus::TooLarge;
    }
    // The size is only a hint: the file may grow or shrink while it is read. A byte to spare
    // lets a file that kept its size end in the room given, rather than doubling (and copying)
    // the buffer only to learn that nothing follows.
    QByteArray bytes(static_cast<int>(std::max<std::int64_t>(size + 1, 4096)), Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        // Growth stops at maxBytes + 1, so a buffer full at that size means the file outran the
        // limit.
        if (filled == bytes.size()) {
            if (filled > maxBytes) {
                native::closeFile(file);
                say(tooLarge);
                return ReadStatus::TooLarge;
            }
            bytes.resize(static_cast<int>(std::min(filled * 2, maxBytes + 1)));
        }
        const std::int64_t got =
            native::readFile(file, bytes.data() + filled, bytes.size() - filled, &reason);
        if (got < 0) {
            native::closeFile(file);
            say(QString::fromStdString(reason));
            return ReadStatus::Failed;
        }
        // A read of 0 ends the file, whatever size was reported.
        if (got == 0)
            break;
        filled += got;
    }
    native::closeFile(file);
    // The first buffer is at least 4096 bytes, so with a 100-byte limit a file can grow to 200
    // bytes and end inside it; this check catches that.
    if (filled > maxBytes) {
        say(tooLarge);
        return ReadStatus::TooLarge;
    }
    bytes.resize(static_cast<int>(filled));
    *data = bytes;
    return ReadStatus::Read;
}

bool isGzip(const QByteArray& data) {
    return data.size() >= 2 && uchar(data[0]) == 0x1f && uchar(data[1]) == 0x8b;
}

bool unpackGzip(const QByteArray& data, qint64 maxBytes, QByteArray* out, QString* error) {
    if (!isGzip(data)) {
        *out = data;
        return true;
    }
    out->clear();
    z_stream z{};
    // 16 + MAX_WBITS makes zlib expect a gzip header and trailer.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        *error = "the compressed data cannot be unpacked";
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    QByteArray unpacked;
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        const int got = static_cast<int>(sizeof buffer - z.avail_out);
        // The check comes before the append, so unpacked never holds more than maxBytes.
        if (unpacked.size() + qint64(got) > maxBytes) {
            inflateEnd(&z);
            *error = QString("the compressed data unpacks to more than %1 (a gzip bomb?)")
                         .arg(byteLimitText(maxBytes));
            return false;
        }
        unpacked.append(buffer, got);
    }
    inflateEnd(&z);
    // The loop ends at the first status other than Z_OK. Only Z_STREAM_END means a complete
    // stream, and any input after it is left unread.
    if (status != Z_STREAM_END) {
        *error = "the compressed data is damaged or cut short";
        return false;
    }
    *out = unpacked;
    return true;
}

}  // namespace easel
