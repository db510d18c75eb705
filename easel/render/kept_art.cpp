// glib's headers use names that Qt's headers define as macros (signals, slots): they come
// first.
#include <librsvg/rsvg.h>

#include "kept_art.h"

#include <memory>

namespace easel {

namespace {

QString number(double v) {
    return QString::number(v, 'g', 12);
}

QByteArray wrap(const QString& source, const QString& defs, const QString& rootAttributes,
                const QTransform& t) {
    const QString matrix = QString("matrix(%1 %2 %3 %4 %5 %6)")
                               .arg(number(t.m11()), number(t.m12()), number(t.m21()),
                                    number(t.m22()), number(t.dx()), number(t.dy()));
    return QString(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" %1>%2"
               "<g id=\"easel-kept\" transform=\"%3\">%4</g></svg>")
        .arg(rootAttributes, defs, matrix, source)
        .toUtf8();
}

struct HandleFree {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleFree>;

Handle open(const QByteArray& svg, QString* error) {
    GError* e = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.constData()),
                                              static_cast<gsize>(svg.size()), &e);
    if (!h) {
        if (error)
            *error = e ? QString::fromUtf8(e->message) : QStringLiteral("librsvg cannot read it");
        if (e)
            g_error_free(e);
        return nullptr;
    }
    return Handle(h);
}

}  // namespace

bool keptExtent(const QString& source, const QString& defs, QRectF* extent, QString* error) {
    const Handle h = open(wrap(source, defs, QString(), QTransform()), error);
    if (!h)
        return false;
    RsvgRectangle ink{}, logical{};
    GError* e = nullptr;
    if (!rsvg_handle_get_geometry_for_element(h.get(), "#easel-kept", &ink, &logical, &e)) {
        if (error)
            *error = e ? QString::fromUtf8(e->message) : QStringLiteral("no extent");
        if (e)
            g_error_free(e);
        return false;
    }
    *extent = QRectF(ink.x, ink.y, ink.width, ink.height);
    return true;
}

bool drawKept(const QString& source, const QString& defs, const QTransform& toPixels,
              QImage* image) {
    if (image->isNull())
        return false;
    if (image->format() != QImage::Format_ARGB32_Premultiplied)
        *image = image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image->width(), h = image->height();
    const Handle handle = open(
        wrap(source, defs,
             QString("width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\"").arg(w).arg(h), toPixels),
        nullptr);
    if (!handle)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        image->bits(), CAIRO_FORMAT_ARGB32, w, h, static_cast<int>(image->bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(w), double(h)};
    GError* e = nullptr;
    const bool ok = rsvg_handle_render_document(handle.get(), cr, &viewport, &e);
    if (e)
        g_error_free(e);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace easel
