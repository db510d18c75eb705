#pragma once

// librsvg as the renderer uses it: a drawing read from bytes, with no base file (so librsvg
// follows no link but data: URIs), and drawn into a picture of ours. Internal to easel_render.
// glib's headers use names that Qt's headers define as macros (signals, slots): include this
// before any Qt header.

#include <librsvg/rsvg.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

namespace easel::rsvg {

struct HandleFree {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleFree>;

// The drawing `svg`, or null with librsvg's reason in *error (when given).
inline Handle open(const QByteArray& svg, QString* error) {
    GError* e = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.constData()),
                                              static_cast<gsize>(svg.size()), &e);
    if (!h && error)
        *error = e ? QString::fromUtf8(e->message) : QStringLiteral("librsvg cannot read it");
    if (e)
        g_error_free(e);
    return Handle(h);
}

// Draws the whole document over `image`, which must be ARGB32 premultiplied, its viewport
// filling the picture. False when librsvg could not draw it.
inline bool draw(RsvgHandle* handle, QImage* image) {
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(image->bits(), CAIRO_FORMAT_ARGB32, image->width(),
                                            image->height(), int(image->bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(image->width()), double(image->height())};
    GError* e = nullptr;
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &e);
    if (e)
        g_error_free(e);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace easel::rsvg
