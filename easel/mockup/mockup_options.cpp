/*
 * Parses and checks the command-line options that ask for a mock-up picture, then writes it.
 * parseMockupOption takes one option and its value at a time, filling MockupOptions and reporting
 * any refusal through error. checkMockupOptions runs after all of them and refuses other mock-up
 * options given without --mockup, as well as strips too large to write. writeMockupFile then
 * derives the container, paints the label flat and renders one view or a turntable strip into the
 * PNG file.
 */
#include "mockup_options.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

#include "renderer.h"

namespace easel {

namespace {

constexpr int kMinSide = 16;
constexpr int kMaxSide = 8192;
constexpr int kMaxViews = 360;
// A PNG reader's usual limits: a strip wider than this, or larger, is of no use to anyone.
constexpr int kMaxStripWidth = 32767;
constexpr double kMaxPixels = 100e6;

}  // namespace

bool isMockupOption(const QString& option) {
    return option == QLatin1String("--mockup") || option == QLatin1String("--mockup-view") ||
           option == QLatin1String("--mockup-turntable") ||
           option == QLatin1String("--mockup-projection") ||
           option == QLatin1String("--mockup-size") ||
           option == QLatin1String("--mockup-elevation");
}

bool parseMockupOption(const QString& option, const QString& value, MockupOptions* options,
                       QString* error) {
    // Every refusal goes through fail, so the caller always gets a reason in error together with
    // the false result.
    auto fail = [&](const QString& why) {
        *error = why;
        return false;
    };
    const QString text = value.trimmed();
    // Remembers the first non-file mock-up option, so that checkMockupOptions can name it when
    // --mockup never comes.
    if (option != QLatin1String("--mockup") && options->firstOption.isEmpty())
        options->firstOption = option;

    if (option == QLatin1String("--mockup")) {
        if (!options->file.isEmpty())
            return fail("--mockup is given twice");
        // The untrimmed value is kept as the file name. The suffix test ignores case, so shot.PNG
        // is accepted while shot.jpg or an empty value is refused.
        if (value.isEmpty() || QFileInfo(value).suffix().toLower() != QLatin1String("png"))
            return fail(
                QString("--mockup takes a picture file ending in .png, not '%1'").arg(value));
        options->file = value;
        return true;
    }
    if (option == QLatin1String("--mockup-view")) {
        const QString view = text.toLower();
        if (view != QLatin1String("front") && view != QLatin1String("back") &&
            view != QLatin1String("left") && view != QLatin1String("right"))
            return fail(
                QString("--mockup-view takes front, back, left or right, not '%1'").arg(value));
        options->view = view;
        return true;
    }
    if (option == QLatin1String("--mockup-turntable")) {
        // At most nine digits keeps toInt inside int. Signs, blanks and other text fail the match
        // and become -1, and 0 fails the range test, so only 1 to 360 pass.
        static const QRegularExpression digits(R"(^\d{1,9}$)");
        const int n = digits.match(text).hasMatch() ? text.toInt() : -1;
        if (n < 1 || n > kMaxViews)
            return fail(QString("--mockup-turntable takes a number of views from 1 to %1, not '%2'")
                            .arg(kMaxViews)
                            .arg(value));
        options->turntable = n;
        return true;
    }
    if (option == QLatin1String("--mockup-projection")) {
        const QString p = text.toLower();
        if (p == QLatin1String("perspective"))
            options->projection = Projection::Perspective;
        else if (p == QLatin1String("orthographic"))
            options->projection = Projection::Orthographic;
        else
            return fail(QString("--mockup-projection takes perspective or orthographic, not '%1'")
                            .arg(value));
        return true;
    }
    if (option == QLatin1String("--mockup-size")) {
        // Blanks are allowed around the x, so 800 x 600 and 800X600 both parse. Each side must lie
        // between 16 and 8192.
        static const QRegularExpression size(R"(^(\d{1,9})\s*[xX]\s*(\d{1,9})$)");
        const QRegularExpressionMatch m = size.match(text);
        const int w = m.hasMatch() ? m.captured(1).toInt() : -1;
        const int h = m.hasMatch() ? m.captured(2).toInt() : -1;
        if (w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide)
            return fail(QString("--mockup-size takes WIDTHxHEIGHT in pixels, each from %1 to %2, "
                                "such as 800x800, not '%3'")
                            .arg(kMinSide)
                            .arg(kMaxSide)
                            .arg(value));
        options->size = QSize(w, h);
        return true;
    }
    if (option == QLatin1String("--mockup-elevation")) {
        bool ok = false;
        const double e = text.toDouble(&ok);
        // A value that is not a number, is not finite or is steeper than kMaxElevation either way
        // is refused. For example, 85 and -85 fail while 80 passes.
        if (!ok || !std::isfinite(e) || std::fabs(e) > kMaxElevation)
            return fail(QString("--mockup-elevation takes degrees from -%1 to %1, not '%2'")
                            .arg(kMaxElevation)
                            .arg(value));
        options->elevation = e;
        return true;
    }
    return fail(QString("unknown option '%1'").arg(option));
}

bool checkMockupOptions(const MockupOptions& options, QString* error) {
    if (options.file.isEmpty()) {
        if (options.firstOption.isEmpty())
            return true;
        *error = QString("%1 needs --mockup FILE.png").arg(options.firstOption);
        return false;
    }
    // A turntable of 0 counts as one view. The width is computed in double because width times
    // height can pass int's range (8192 x 360 x 8192). For example, 40 views of 800x800 give 32000
    // pixels wide and 25.6 million in all, which passes, while 41 views give 32800, which is
    // refused.
    const int views = std::max(1, options.turntable);
    const double width = double(options.size.width()) * views;
    if (width > kMaxStripWidth || width * options.size.height() > kMaxPixels) {
        *error = QString(
                     "a turntable of %1 views of %2x%3 pixels is too large a picture "
                     "(at most %4 pixels wide and %5 million pixels)")
                     .arg(views)
                     .arg(options.size.width())
                     .arg(options.size.height())
                     .arg(kMaxStripWidth)
                     .arg(kMaxPixels / 1e6);
        return false;
    }
    return true;
}

// The view is stored lower-cased by parseMockupOption. Anything else, including an empty view,
// gives 0, the front.
double viewAzimuth(const QString& view) {
    if (view == QLatin1String("back"))
        return 180;
    if (view == QLatin1String("left"))
        return -90;
    if (view == QLatin1String("right"))
        return 90;
    return 0;
}

bool writeMockupFile(const Document& document, ArtId envelope, const MockupOptions& options,
                     QString* error) {
    auto fail = [&](const QString& why) {
        *error = QString("%1: cannot write: %2").arg(options.file, why);
        return false;
    };
    // The container is derived once and passed both to flatResolutionFor and to the makeFlatLabel
    // overload that takes it, so the cone is not decoded twice.
    const std::optional<Cup> cup = labelCup(document, envelope);
    if (!cup)
        return fail(
            "the label's cone makes no container to show (a disk without height, or "
            "no cone recorded on the label)");
    const std::optional<FlatLabel> flat =
        makeFlatLabel(document, envelope, *cup, flatResolutionFor(*cup, options.size));
    if (!flat)
        return fail("the label could not be painted");
    MockupView view;
    view.azimuth = viewAzimuth(options.view);
    view.elevation = options.elevation;
    view.projection = options.projection;
    const QImage picture =
        renderTurntable(*flat, view, options.size, std::max(1, options.turntable));
    if (picture.isNull())
        return fail("not enough memory for the picture");
    return writePngImage(picture, options.file, error);
}

}  // namespace easel
