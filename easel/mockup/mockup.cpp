#include "mockup.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "renderer.h"

namespace easel {

namespace {

constexpr char kEnvelopeName[] = "Tessaly";
constexpr double kDegree = 3.141592653589793 / 180;
constexpr double kMargin = 0.05;
// The largest flat picture made for a mock-up; finer than the mock-up needs is wasted.
constexpr double kMaxFlatPixels = 16e6;

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(double k, V3 a) {
    return {k * a.x, k * a.y, k * a.z};
}
double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 normalised(V3 a) {
    const double n = std::sqrt(dot(a, a));
    return n > 0 ? (1 / n) * a : a;
}

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // premultiplied
};
Rgba over(Rgba top, Rgba under) {
    const double k = 1 - top.a;
    return {top.r + k * under.r, top.g + k * under.g, top.b + k * under.b, top.a + k * under.a};
}
Rgba mix(Rgba c, double r, double g, double b, double amount) {
    return {c.r + (r - c.r) * amount, c.g + (g - c.g) * amount, c.b + (b - c.b) * amount, c.a};
}

// What a sample hit. Pixels whose neighbours hit something else are sampled again, finer.
enum Kind : uint8_t { Nothing, Body, Label, Overlap, Seam, Buried, Inside, Rim, Floor, Base };

struct Sample {
    Rgba colour;
    Kind kind = Nothing;
};

// Where the viewer stands and how the picture's pixels map onto the plane through the
// container's middle, square to the line of sight.
struct Camera {
    V3 target, right, up, back;       // back: from the target towards the viewer
    double distance = 0;              // 0 for an orthographic view
    double reach = 0;                 // the container's largest dimension
    double scale = 1;                 // pixels per point on that plane
    double originX = 0, originY = 0;  // the target's pixel

    Camera(const Cup& cup, const MockupView& view) {
        const double psi = view.azimuth * kDegree;
        const double e = std::clamp(view.elevation, -89.0, 89.0) * kDegree;
        target = {0, 0, cup.verticalHeight() / 2};
        // Azimuth 0 faces the label's centre; growing azimuths lie to the viewer's right.
        back = {std::sin(psi) * std::cos(e), std::cos(psi) * std::cos(e), std::sin(e)};
        right = {std::cos(psi), -std::sin(psi), 0};
        up = {-std::sin(e) * std::sin(psi), -std::sin(e) * std::cos(psi), std::cos(e)};
        reach = std::max({2 * cup.topRadius(), 2 * cup.bottomRadius(), cup.verticalHeight()});
        // About a 35 degree view of the container: the gentle perspective of a product shot.
        if (view.projection == Projection::Perspective)
            distance = 3.2 * reach;
    }

    // A point's place on the picture plane, in points from the target.
    QPointF project(V3 p) const {
        const V3 v = p - target;
        double k = 1;
        if (distance > 0)
            k = distance / (distance - dot(v, back));
        return {dot(v, right) * k, dot(v, up) * k};
    }

    // The container's extent on the picture plane: the two rims, whose hull is the frustum.
    QRectF extent(const Cup& cup) const {
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        constexpr int kSteps = 720;
        for (int k = 0; k < kSteps; ++k) {
            const double t = 2 * 3.141592653589793 * k / kSteps;
            for (double z : {0.0, cup.verticalHeight()}) {
                const double r = cup.radiusAt(z);
                const QPointF p = project({r * std::sin(t), r * std::cos(t), z});
                x0 = std::min(x0, p.x());
                x1 = std::max(x1, p.x());
                y0 = std::min(y0, p.y());
                y1 = std::max(y1, p.y());
            }
        }
        return QRectF(QPointF(x0, y0), QPointF(x1, y1));
    }

    void fit(const Cup& cup, const QSize& size) {
        const QRectF e = extent(cup);
        const double w = size.width() * (1 - 2 * kMargin);
        const double h = size.height() * (1 - 2 * kMargin);
        scale = std::min(e.width() > 0 ? w / e.width() : 1, e.height() > 0 ? h / e.height() : 1);
        originX = size.width() / 2.0 - scale * e.center().x();
        originY = size.height() / 2.0 + scale * e.center().y();
    }

    void ray(double px, double py, V3* origin, V3* direction) const {
        const double sx = (px - originX) / scale;
        const double sy = (originY - py) / scale;
        const V3 onPlane = target + sx * right + sy * up;
        if (distance > 0) {
            *origin = target + distance * back;
            *direction = normalised(onPlane - *origin);
        } else {
            *origin = onPlane + (4 * reach) * back;
            *direction = -1 * back;
        }
    }
};

class Tracer {
public:
    Tracer(const FlatLabel& label, const Camera& camera)
        : label_(label), cup_(label.cup), camera_(camera) {
        a_ = cup_.topRadius();
        b_ = cup_.bottomRadius();
        h_ = cup_.verticalHeight();
        k_ = (a_ - b_) / h_;
        // Lit from the viewer's upper left, the same for every view.
        light_ = normalised(-0.45 * camera.right + 0.6 * camera.up + 0.75 * camera.back);
        line_ = 1.3 / camera.scale;
        rim_ = std::max(0.025 * std::max(a_, b_), 1.5 / camera.scale);
        dash_ = 8 / camera.scale;
        pixels_ = label.picture.constBits();
        stride_ = label.picture.bytesPerLine();
        width_ = label.picture.width();
        height_ = label.picture.height();
    }

    Sample trace(double px, double py) const {
        V3 o, d;
        camera_.ray(px, py, &o, &d);
        double best = 1e300;
        enum { None, Wall, Bottom } what = None;
        // The cone's surface: x^2 + y^2 = (b + k z)^2 between the rims.
        const double q = b_ + k_ * o.z;
        const double A = d.x * d.x + d.y * d.y - k_ * k_ * d.z * d.z;
        const double B = 2 * (o.x * d.x + o.y * d.y - k_ * q * d.z);
        const double C = o.x * o.x + o.y * o.y - q * q;
        auto tryWall = [&](double t) {
            if (!(t > 0) || t >= best)
                return;
            const double z = o.z + t * d.z;
            if (z < 0 || z > h_ || b_ + k_ * z < 0)
                return;
            best = t;
            what = Wall;
        };
        if (std::fabs(A) > 1e-12) {
            const double disc = B * B - 4 * A * C;
            if (disc >= 0) {
                const double s = std::sqrt(disc);
                tryWall((-B - s) / (2 * A));
                tryWall((-B + s) / (2 * A));
            }
        } else if (std::fabs(B) > 1e-12) {
            tryWall(-C / B);
        }
        // The closed bottom.
        if (std::fabs(d.z) > 1e-12) {
            const double t = -o.z / d.z;
            const V3 p = o + t * d;
            if (t > 0 && t < best && p.x * p.x + p.y * p.y <= b_ * b_) {
                best = t;
                what = Bottom;
            }
        }
        if (what == None)
            return {};
        const V3 p = o + best * d;
        const V3 view = -1 * d;
        if (what == Bottom) {
            const bool inside = d.z < 0;
            const V3 n = {0, 0, inside ? 1.0 : -1.0};
            return {shade(body(inside ? 0.78 : 0.9), n, view, inside ? 0.5 : 0.9, 0.05),
                    inside ? Floor : Base};
        }
        const double rho = std::max(std::sqrt(p.x * p.x + p.y * p.y), 1e-12);
        V3 n = normalised({p.x / rho, p.y / rho, -k_});
        if (dot(n, d) > 0) {
            // The inside of the far wall, through the open top, its top the rim's lip.
            n = -1 * n;
            if (p.z > h_ - rim_)
                return {shade(body(1.02), normalised(n + V3{0, 0, 1.5}), view, 1, 0.25), Rim};
            return {shade(body(0.86), n, view, 0.5 + 0.4 * p.z / h_, 0.08), Inside};
        }
        return outside(p, n, view);
    }

private:
    Rgba body(double k) const { return {0.74 * k, 0.77 * k, 0.81 * k, 1}; }

    Rgba shade(Rgba c, V3 n, V3 view, double light, double gloss) const {
        const double diffuse = std::max(0.0, dot(n, light_));
        const V3 halfway = normalised(light_ + view);
        // The 40th power of the highlight's cosine, by squaring: pow costs more than the rest.
        const double c1 = std::max(0.0, dot(n, halfway));
        const double c5 = c1 * c1 * c1 * c1 * c1;
        const double c10 = c5 * c5;
        const double c20 = c10 * c10;
        const double highlight = gloss * c20 * c20;
        // Surfaces seen edge-on darken a little, which rounds the body.
        const double facing = 0.85 + 0.15 * std::max(0.0, dot(n, view));
        const double k = (0.46 + 0.54 * diffuse) * light * facing;
        auto channel = [&](double v) { return std::min(1.0, v * k + highlight); };
        return {channel(c.r), channel(c.g), channel(c.b), 1};
    }

    Rgba flatAt(const QPointF& documentPoint) const {
        const QPointF p = label_.toPicture.map(documentPoint) - QPointF(0.5, 0.5);
        const int x0 = static_cast<int>(std::floor(p.x()));
        const int y0 = static_cast<int>(std::floor(p.y()));
        const double fx = p.x() - x0, fy = p.y() - y0;
        Rgba sum;
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 2; ++i) {
                const int x = x0 + i, y = y0 + j;
                if (x < 0 || y < 0 || x >= width_ || y >= height_)
                    continue;
                const double w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
                const QRgb px = reinterpret_cast<const QRgb*>(pixels_ + y * stride_)[x];
                sum.r += w * qRed(px) / 255.0;
                sum.g += w * qGreen(px) / 255.0;
                sum.b += w * qBlue(px) / 255.0;
                sum.a += w * qAlpha(px) / 255.0;
            }
        }
        return sum;
    }

    Sample outside(V3 p, V3 n, V3 view) const {
        const double z = p.z;
        const double rho = cup_.radiusAt(z);
        const double wrap = cup_.wrapAngle(z);
        // The label's layers here, as distances round from its left end; the end wrapped last,
        // the right one, lies on top.
        double azimuth = std::atan2(p.x, p.y) + wrap / 2;
        const double turn = 2 * 3.141592653589793;
        azimuth -= turn * std::floor(azimuth / turn);
        int layers = 0;
        double top = -1, bottom = 0;
        for (double u = azimuth; u <= wrap; u += turn) {
            if (layers == 0)
                bottom = u;
            top = u;
            ++layers;
        }
        if (layers == 0)
            return {shade(body(1), n, view, 1, 0.35), Body};

        const Rgba stock{1, 1, 1, 1};
        Rgba c = over(flatAt(cup_.flatPoint(top, z)), stock);
        Kind kind = layers > 1 ? Overlap : Label;
        if (layers > 1) {
            c = mix(c, 0, 0, 0, 0.1);
            const bool dashOn = std::fmod(z, dash_) < dash_ / 2;
            if (bottom * rho < line_ && dashOn) {
                c = mix(c, 0.1, 0.1, 0.1, 0.45);
                kind = Buried;
            }
        }
        if ((wrap - top) * rho < line_ || (layers == 1 && top * rho < line_)) {
            c = mix(c, 0.12, 0.12, 0.12, 0.75);
            kind = Seam;
        }
        return {shade(c, n, view, 1, 0.12), kind};
    }

    const FlatLabel& label_;
    const Cup& cup_;
    const Camera& camera_;
    double a_ = 0, b_ = 0, h_ = 0, k_ = 0;
    V3 light_;
    double line_ = 0, rim_ = 0, dash_ = 0;
    const uchar* pixels_ = nullptr;
    qsizetype stride_ = 0;
    int width_ = 0, height_ = 0;
};

// Runs f(row) for every row, spread over a few threads.
template <typename F>
void forRows(int rows, F f) {
    const int threads =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::min(8, rows));
    if (threads <= 1) {
        for (int y = 0; y < rows; ++y)
            f(y);
        return;
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int y = t; y < rows; y += threads)
                f(y);
        });
    }
    for (std::thread& th : pool)
        th.join();
}

QRgb toPixel(const Rgba& c) {
    auto byte = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    const int a = byte(c.a);
    auto channel = [&](double v) { return std::min(a, byte(v)); };
    return qRgba(channel(c.r), channel(c.g), channel(c.b), a);
}

void renderInto(QImage& image, const QPoint& at, const FlatLabel& label, const MockupView& view,
                const QSize& size) {
    Camera camera(label.cup, view);
    camera.fit(label.cup, size);
    const Tracer tracer(label, camera);
    const int w = size.width(), h = size.height();
    // The rows are written from several threads: take the pixels' address once, here, because
    // QImage::scanLine() detaches and counts detaches each time it is called.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto line = [&](int y) {
        return reinterpret_cast<QRgb*>(bits + (at.y() + y) * stride) + at.x();
    };
    // One ray through each pixel's centre first, keeping what it hit.
    std::vector<uint8_t> kinds(static_cast<size_t>(w) * h);
    forRows(h, [&](int y) {
        QRgb* out = line(y);
        for (int x = 0; x < w; ++x) {
            const Sample s = tracer.trace(x + 0.5, y + 0.5);
            out[x] = toPixel(s.colour);
            kinds[static_cast<size_t>(y) * w + x] = s.kind;
        }
    });
    // Then the edges (the silhouette, the rims, the seam): pixels next to one that hit
    // something else are sampled again on a 4 x 4 grid.
    constexpr int kGrid = 4;
    forRows(h, [&](int y) {
        QRgb* out = line(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t kind = kinds[static_cast<size_t>(y) * w + x];
            bool edge = false;
            for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1) && !edge; ++ny) {
                for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1) && !edge; ++nx)
                    edge = kinds[static_cast<size_t>(ny) * w + nx] != kind;
            }
            if (!edge)
                continue;
            Rgba sum;
            for (int j = 0; j < kGrid; ++j) {
                for (int i = 0; i < kGrid; ++i) {
                    const Rgba c =
                        tracer.trace(x + (i + 0.5) / kGrid, y + (j + 0.5) / kGrid).colour;
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
                }
            }
            const double n = kGrid * kGrid;
            out[x] = toPixel({sum.r / n, sum.g / n, sum.b / n, sum.a / n});
        }
    });
}

bool isLabelEnvelope(const Art& a) {
    return a.type == ArtType::Envelope && a.name == QLatin1String(kEnvelopeName) &&
           plugin::decodeConeRecord(a.note.toStdString()).has_value();
}

}  // namespace

ArtId findLabelEnvelope(const Document& document, bool selectedOnly) {
    ArtId last = kNoArt;
    for (ArtId id : document.selection()) {
        // The envelope itself, or the one that holds what is selected.
        for (ArtId up = id; up != kNoArt;) {
            const Art* a = document.art(up);
            if (!a)
                break;
            if (isLabelEnvelope(*a))
                return up;
            up = a->parent;
        }
    }
    if (selectedOnly)
        return kNoArt;
    document.walk([&](const Art& a) {
        if (isLabelEnvelope(a))
            last = a.id;
        return true;
    });
    return last;
}

std::optional<Cup> labelCup(const Document& document, ArtId envelope) {
    const Art* art = document.art(envelope);
    if (!art || art->type != ArtType::Envelope)
        return std::nullopt;
    const std::optional<plugin::ConeRecord> record =
        plugin::decodeConeRecord(art->note.toStdString());
    return record ? Cup::fromRecord(*record) : std::nullopt;
}

std::optional<FlatLabel> makeFlatLabel(const Document& document, ArtId envelope,
                                       double pixelsPerPoint) {
    const std::optional<Cup> cup = labelCup(document, envelope);
    if (!cup)
        return std::nullopt;
    return makeFlatLabel(document, envelope, *cup, pixelsPerPoint);
}

std::optional<FlatLabel> makeFlatLabel(const Document& document, ArtId envelope, const Cup& cup,
                                       double pixelsPerPoint) {
    if (!(pixelsPerPoint > 0))
        return std::nullopt;

    // The envelope alone: everything beside it and beside the groups holding it is hidden.
    Document alone(document.state());
    std::set<ArtId> chain;
    for (ArtId up = envelope; up != kNoArt;) {
        chain.insert(up);
        Art* a = alone.art(up);
        if (!a)
            break;
        a->hidden = false;
        up = a->parent;
    }
    const Layer* home = alone.layerOf(envelope);
    for (const Layer& l : document.layers())
        alone.layer(l.id)->visible = home && l.id == home->id;
    std::vector<ArtId> hide;
    alone.walk([&](const Art& a) {
        if (chain.count(a.id))
            return a.id != envelope;
        hide.push_back(a.id);
        return false;
    });
    for (ArtId id : hide)
        alone.art(id)->hidden = true;

    // The picture covers the label's sector as it lies flat.
    Rect area;
    bool empty = true;
    constexpr int kSteps = 128;
    for (double z : {0.0, cup.verticalHeight()}) {
        for (int k = 0; k <= kSteps; ++k) {
            const QPointF p = cup.flatPoint(cup.wrapAngle(z) * k / kSteps, z);
            unite(area, empty, p);
        }
    }
    const double pad = 2 / pixelsPerPoint;
    area = {area.x0 - pad, area.y0 - pad, area.x1 + pad, area.y1 + pad};
    double ppp = pixelsPerPoint;
    const double pixels = area.width() * area.height() * ppp * ppp;
    if (pixels > kMaxFlatPixels)
        ppp *= std::sqrt(kMaxFlatPixels / pixels);

    FlatLabel flat{cup, renderImage(alone, area, 72 * ppp, Qt::transparent), QTransform()};
    if (flat.picture.isNull())
        return std::nullopt;
    flat.picture = flat.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    flat.toPicture = areaToDevice(area, QSizeF(flat.picture.size()));
    return flat;
}

double mockupScale(const Cup& cup, const MockupView& view, const QSize& size) {
    Camera camera(cup, view);
    camera.fit(cup, size);
    return camera.scale;
}

double flatResolutionFor(const Cup& cup, const QSize& size) {
    MockupView view;
    view.projection = Projection::Orthographic;
    view.elevation = 0;
    // Nearer parts of a perspective view come out a little larger than the middle plane's
    // scale; much finer only costs memory and cache misses when the picture is sampled.
    return 1.2 * mockupScale(cup, view, size);
}

QImage renderMockup(const FlatLabel& label, const MockupView& view, const QSize& size) {
    return renderTurntable(label, view, size, 1);
}

QImage renderTurntable(const FlatLabel& label, const MockupView& view, const QSize& size,
                       int views) {
    if (size.isEmpty() || views < 1)
        return QImage();
    QImage image(size.width() * views, size.height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    for (int k = 0; k < views; ++k) {
        MockupView v = view;
        v.azimuth = view.azimuth + 360.0 * k / views;
        renderInto(image, QPoint(k * size.width(), 0), label, v, size);
    }
    return image;
}

}  // namespace easel
