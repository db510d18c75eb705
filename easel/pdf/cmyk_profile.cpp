/*
 * Loads a CMYK output profile with little CMS, checks it, and builds from it the two sRGB-to-CMYK
 * transforms that CmykProfile keeps behind its Transforms pointer. load reads the file with a size
 * limit, validates the profile, pairs it with lcms's built-in sRGB profile, and returns the bytes,
 * a description and the transforms, or nothing with a message. colour sends one floating colour
 * through the double transform, pixels a run of 8-bit pixels through the byte transform.
 */
#include "cmyk_profile.h"

#include <QFileInfo>

#include <lcms2.h>

#include <algorithm>
#include <vector>

#include "bounded_read.h"

namespace easel {

namespace {

constexpr cmsUInt32Number kIntent = INTENT_RELATIVE_COLORIMETRIC;
constexpr cmsUInt32Number kFlags = cmsFLAGS_BLACKPOINTCOMPENSATION;

// Profile and Transform own lcms handles, so each early return from load closes what it opened.
struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

// Reads the profile's description for the en/US locale into a buffer of 256 wide characters; a
// profile with no description gives an empty string, which load replaces by the file name.
QString describe(cmsHPROFILE profile) {
    std::vector<wchar_t> text(256);
    const cmsUInt32Number n =
        cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", text.data(),
                          static_cast<cmsUInt32Number>(text.size()));
    if (n == 0)
        return QString();
    return QString::fromWCharArray(text.data()).trimmed();
}

}  // namespace

struct CmykProfile::Transforms {
    Transform vector;   // float sRGB to float CMYK (0 to 100)
    Transform picture;  // 8-bit RGB to 8-bit CMYK
};

// The path is fixed when the program is built, from the EASEL_DEFAULT_CMYK_PROFILE macro.
QString defaultCmykProfilePath() {
    return QStringLiteral(EASEL_DEFAULT_CMYK_PROFILE);
}

std::optional<CmykProfile> CmykProfile::load(const QString& path, QString* error) {
    const QString file = path.isEmpty() ? defaultCmykProfilePath() : path;
    // Every failure message starts with the file actually tried, which is the default's path when
    // path is empty.
    auto fail = [&](const QString& why) {
        *error = QString("%1: %2").arg(file, why);
        return std::nullopt;
    };
    // The bounded reader: a FIFO or a device named by --icc is refused, never waited on.
    QByteArray bytes;
    const ReadStatus read = readRegularFile(file, kMaxFileBytes, &bytes);
    if (read == ReadStatus::TooLarge)
        return fail(QStringLiteral("too large for an ICC profile"));
    if (read != ReadStatus::Read)
        return fail(path.isEmpty() ? QStringLiteral("the default CMYK profile cannot be read "
                                                    "(it comes with Debian's libgs-common); give "
                                                    "one with --icc FILE")
                                   : QStringLiteral("cannot read the ICC profile"));
    // The profile is parsed from the same bytes that are kept for embedding.
    Profile cmyk(
        cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size())));
    if (!cmyk)
        return fail(QStringLiteral("not an ICC profile"));
    if (cmsGetColorSpace(cmyk.get()) != cmsSigCmykData)
        return fail(
            QStringLiteral("not a CMYK profile: a press needs the profile of its CMYK "
                           "printing condition"));
    // Besides being CMYK, the profile must be of the output class and support relative
    // colorimetric in the output direction, since both transforms use that intent.
    if (cmsGetDeviceClass(cmyk.get()) != cmsSigOutputClass ||
        !cmsIsIntentSupported(cmyk.get(), kIntent, LCMS_USED_AS_OUTPUT))
        return fail(QStringLiteral("not an output profile: it cannot convert colours to CMYK"));
    Profile srgb(cmsCreate_sRGBProfile());
    auto t = std::make_unique<Transforms>();
    // The double transform takes sRGB parts in 0..1 and gives CMYK in 0..100; cmsFLAGS_NOCACHE
    // turns off lcms's cache of the last converted colour for it.
    t->vector.reset(cmsCreateTransform(srgb.get(), TYPE_RGB_DBL, cmyk.get(), TYPE_CMYK_DBL, kIntent,
                                       kFlags | cmsFLAGS_NOCACHE));
    t->picture.reset(
        cmsCreateTransform(srgb.get(), TYPE_RGB_8, cmyk.get(), TYPE_CMYK_8, kIntent, kFlags));
    if (!t->vector || !t->picture)
        return fail(QStringLiteral("little CMS cannot convert to this profile"));
    QString description = describe(cmyk.get());
    if (description.isEmpty())
        description = QFileInfo(file).fileName();
    // Both lcms profiles are closed as load returns; the transforms keep working without them.
    return CmykProfile(bytes, description, std::move(t));
}

CmykProfile::CmykProfile(QByteArray bytes, QString description, std::unique_ptr<Transforms> t)
    : bytes_(std::move(bytes)), description_(std::move(description)), transforms_(std::move(t)) {}
// The moves and destructor are defined here, where Transforms is complete, as std::unique_ptr of
// it requires.
CmykProfile::CmykProfile(CmykProfile&&) noexcept = default;
CmykProfile& CmykProfile::operator=(CmykProfile&&) noexcept = default;
CmykProfile::~CmykProfile() = default;

std::array<double, 4> CmykProfile::colour(double r, double g, double b) const {
    // A colour with no positive part, exact black, bypasses the profile and gives black ink alone:
    // (0,0,0) gives 0 0 0 1.
    if (r <= 0 && g <= 0 && b <= 0)
        return {0, 0, 0, 1};
    const double rgb[3] = {r, g, b};
    double cmyk[4] = {0, 0, 0, 0};
    cmsDoTransform(transforms_->vector.get(), rgb, cmyk, 1);
    std::array<double, 4> out{};
    // lcms gives each ink from 0 to 100; each is scaled to 0..1 and clamped, e.g. 85 becomes 0.85.
    for (int k = 0; k < 4; ++k)
        out[size_t(k)] = std::clamp(cmyk[k] / 100, 0.0, 1.0);
    return out;
}

void CmykProfile::pixels(const uint8_t* rgb, uint8_t* cmyk, size_t count) const {
    // All count pixels go through one call, 3 input bytes and 4 output bytes per pixel; count must
    // fit lcms's 32-bit pixel count.
    cmsDoTransform(transforms_->picture.get(), rgb, cmyk, static_cast<cmsUInt32Number>(count));
}

}  // namespace easel
