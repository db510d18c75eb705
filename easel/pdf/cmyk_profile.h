#pragma once

// The CMYK output profile a print PDF is converted through, and the conversion itself.
//
// Colours come from the drawing as sRGB (SVG's colour space) and go to the profile's CMYK with
// little CMS, relative colorimetric with black point compensation, so that the paper's white
// stays unprinted and the deepest colour of the art becomes the press's deepest. One colour is
// kept apart: exactly #000000, the black of text and lines, becomes black ink alone
// (0 0 0 1) instead of the profile's four-colour black, which would not register on thin
// strokes. Any other dark colour, a rich black included, goes through the profile.
//
// A profile is made on one thread and may then be used from any one thread at a time.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace easel {

// Where the default profile lies: Ghostscript's CMYK profile from Debian's libgs-common, which
// the package depends on.
QString defaultCmykProfilePath();

class CmykProfile {
public:
    // Reads `path` (empty: the default) and checks it is an ICC output profile for CMYK. On
    // failure returns nothing with a message naming the file in `error`.
    static std::optional<CmykProfile> load(const QString& path, QString* error);

    CmykProfile(CmykProfile&&) noexcept;
    CmykProfile& operator=(CmykProfile&&) noexcept;
    ~CmykProfile();

    // The profile's bytes, to embed as the output intent.
    const QByteArray& bytes() const { return bytes_; }
    // Its description (the profile's own name), or the file's name when it has none.
    const QString& description() const { return description_; }

    // One colour, each part from 0 to 1; #000000 is black ink alone.
    std::array<double, 4> colour(double r, double g, double b) const;
    // `count` pixels of 8-bit RGB to 8-bit CMYK through the profile alone (a picture's black is
    // the profile's, as in any photo).
    void pixels(const uint8_t* rgb, uint8_t* cmyk, size_t count) const;

private:
    struct Transforms;
    CmykProfile(QByteArray bytes, QString description, std::unique_ptr<Transforms> t);

    QByteArray bytes_;
    QString description_;
    std::unique_ptr<Transforms> transforms_;
};

}  // namespace easel
