/*
 * Writes small SVG drawings, each built to strain a reader, into a given folder as "art.svg" plus
 * any files it links to, and pairs each with the error or warning text the tests expect.
 * hostileFiles builds the list once, from a few helpers: drawing wraps a body in an svg root, put
 * writes bytes into the folder, gzip packs bytes as a gzip stream, and attributes makes long runs
 * of numbered attributes. A test calls a case's write on an existing, empty folder and then reads
 * art.svg from it.
 */
#pragma once

// Drawings made to hurt a reader: each is written into a folder as "art.svg" (with whatever
// it links to), and must be read quickly into a drawing with a warning, or refused with a
// clear error, never crash or hang. Shared by the reader's tests and the batch program's.

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <zlib.h>

#include <functional>
#include <ostream>
#include <vector>

namespace easel::hostile {

// One case. In the list below, no case sets both refusal and warning, and one case sets neither.
struct HostileFile {
    const char* name;
    std::function<void(const QDir&)> write;
    const char* refusal;  // a part of the error; nullptr when the drawing is read
    const char* warning;  // a part of a warning when it is read; nullptr for none
};

// googletest finds PrintTo in the type's namespace, so a parameterised test is labelled by the
// case's name rather than by the struct's raw bytes.
inline void PrintTo(const HostileFile& f, std::ostream* os) {
    *os << f.name;
}

// The prolog goes in front of the svg root, where a document type declaration has to stand. The
// fixed rectangle means every drawing holds at least one shape.
inline QByteArray drawing(const QByteArray& body, const QByteArray& prolog = {}) {
    return prolog +
           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"200\" height=\"200\"><rect id=\"box\" width=\"50\" height=\"50\" "
           "fill=\"#369\"/>" +
           body + "</svg>";
}

// If the file cannot be opened, nothing is written and nothing is reported, so art.svg is simply
// absent.
inline void put(const QDir& dir, const QString& name, const QByteArray& data) {
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

// Compression level 1, with windowBits of 16 + MAX_WBITS, which makes zlib write a gzip header and
// trailer instead of a zlib one. The whole input goes through a single deflate call with Z_FINISH.
inline QByteArray gzip(const QByteArray& data) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest output this input size can produce under these settings, so
    // one call always has room.
    QByteArray out(static_cast<int>(deflateBound(&z, static_cast<uLong>(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Trims the buffer down to the bytes deflate actually produced.
    out.resize(static_cast<int>(z.total_out));
    deflateEnd(&z);
    return out;
}

// Builds attributes named a0, a1, … each set to "1" and each preceded by a space, so the run can
// follow a tag name directly. For example, 2 gives a0="1" a1="1".
inline QByteArray attributes(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"1\"";
    return out;
}

inline const std::vector<HostileFile>& hostileFiles() {
    // Built on the first call and kept for the rest of the program. No lambda captures anything,
    // so the cases do not depend on whoever calls them.
    static const std::vector<HostileFile> files = {
        {"LinksToItself",
         [](const QDir& d) {
             put(d, "art.svg", drawing("<image width=\"90\" height=\"90\" href=\"art.svg\"/>"));
         },
         nullptr, "links back to a drawing being read"},
        {"LinksBackThroughAnother",
         [](const QDir& d) {
             // A cycle of two files: art.svg links to a packed b.svgz, which links back to
             // art.svg. The expected warning shows the chain of files.
             put(d, "art.svg", drawing("<image width=\"90\" height=\"90\" href=\"b.svgz\"/>"));
             put(d, "b.svgz", gzip(drawing("<image width=\"9\" height=\"9\" href=\"art.svg\"/>")));
         },
         nullptr, "art.svg -> "},
        {"LinksToAnOrdinaryDrawing",
         [](const QDir& d) {
             // The control case: an ordinary link that must read with neither warning nor error,
             // so the checks that catch cycles do not fire on plain links.
             put(d, "art.svg", drawing("<image width=\"90\" height=\"90\" href=\"b.svg\"/>"));
             put(d, "b.svg", drawing(""));
         },
         nullptr, nullptr},
        {"LinksToAFifo",
         [](const QDir& d) {
             // A named pipe carrying a picture's file name. Opening it for reading would block
             // until a writer appears, so the reader has to turn it down by the kind of file it
             // is.
             put(d, "art.svg", drawing("<image width=\"9\" height=\"9\" href=\"pipe.png\"/>"));
             ::mkfifo(QFile::encodeName(d.filePath("pipe.png")).constData(), 0600);
         },
         "pipe.png cannot be read: it is a FIFO, a device or a folder", nullptr},
        {"LinksToAnEndlessDevice",
         [](const QDir& d) {
             // /dev/zero never ends, so reading it to its end would never finish.
             put(d, "art.svg", drawing("<image width=\"9\" height=\"9\" href=\"/dev/zero\"/>"));
         },
         "/dev/zero cannot be read: it is a FIFO, a device or a folder", nullptr},
        {"IsAFifo",
         [](const QDir& d) {
             ::mkfifo(QFile::encodeName(d.filePath("art.svg")).constData(), 0600);
         },
         "cannot open: it is a FIFO, a device or a folder", nullptr},
        {"OneElementOfAHundredThousandAttributes",
         [](const QDir& d) { put(d, "art.svg", drawing("<g" + attributes(100000) + "/>")); },
         "an element has 100000 attributes, more than Easel takes (1000)", nullptr},
        {"ManyElementsOfManyAttributes",
         [](const QDir& d) {
             // 900 attributes per element stays under the per-element limit of 1000 named in the
             // case above. Repeated 600 times, that makes 540000 in all, so only a limit on the
             // total can refuse this drawing.
             const QByteArray g = "<g" + attributes(900) + "/>";
             put(d, "art.svg", drawing(g.repeated(600)));
         },
         "too many attributes between them", nullptr},
        {"EntityOfMarkup",
         [](const QDir& d) {
             // The internal subset declares an entity whose text is an element, and the body uses
             // it twice.
             put(d, "art.svg", drawing("&e;&e;", "<!DOCTYPE svg [<!ENTITY e \"<g a='1'/>\">]>"));
         },
         "an entity of the document type holds markup", nullptr},
        {"UseFanningOut",
         [](const QDir& d) {
             // Each level from l1 to l8 is a group of ten uses of the level below it. The final
             // use of l8 therefore expands to 10^8 copies of l0, far past the 1000000 in the
             // refusal, from a file of a few kilobytes.
             QByteArray defs = "<defs><path id=\"l0\" d=\"M0 0H1V1Z\"/>";
             for (int level = 1; level <= 8; ++level) {
                 const QByteArray use = "<use href=\"#l" + QByteArray::number(level - 1) + "\"/>";
                 defs +=
                     "<g id=\"l" + QByteArray::number(level) + "\">" + use.repeated(10) + "</g>";
             }
             put(d, "art.svg", drawing(defs + "</defs><use href=\"#l8\"/>"));
         },
         "would make more than 1000000 elements", nullptr},
        {"HugeText",
         [](const QDir& d) {
             // 1000 glyphs at a font size of 100000, stroked with a dash array of 1, so the
             // outlines grow too large to build.
             put(d, "art.svg",
                 drawing("<text y=\"100\" font-size=\"100000\" stroke=\"#000\" "
                         "stroke-dasharray=\"1\">" +
                         QByteArray(1000, 'W') + "</text>"));
         },
         "the text is too large to outline", nullptr},
        {"GzipBomb",
         [](const QDir& d) {
             // 65 MB of spaces inside a desc element unpacks past the 64 MB limit in the refusal,
             // while the stored file stays small.
             put(d, "art.svg",
                 gzip(drawing("<desc>" + QByteArray(65 * 1024 * 1024, ' ') + "</desc>")));
         },
         "unpacks to more than 64 MB (a gzip bomb?)", nullptr},
        {"HugeDataUri",
         [](const QDir& d) {
             // A base64 payload of 45 MB, past the 32 MB limit named in the refusal.
             put(d, "art.svg",
                 drawing("<image width=\"9\" height=\"9\" href=\"data:image/png;base64," +
                         QByteArray(45 * 1024 * 1024, 'A') + "\"/>"));
         },
         "a data: URI of more than 32 MB", nullptr},
    };
    return files;
}

}  // namespace easel::hostile
