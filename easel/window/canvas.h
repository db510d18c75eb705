#pragma once

// The window's view of a document: the whole drawing fitted to the widget, the active
// artboard outlined, the selection framed; a click selects the topmost art under the cursor
// (with Shift it adds to the selection, and toggles art already selected).
//
// Runs on the GUI thread. The canvas does not own the document; the owner calls setDocument
// again (or with null) before the document goes away.

#include <QTransform>
#include <QWidget>

#include "document.h"

namespace easel {

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    void setDocument(Document* document);
    Document* document() const { return document_; }

    // Document points (y up) to widget pixels, as last fitted to the widget's size.
    QTransform documentToWidget() const;
    // The top-level art (a layer's direct member) painted under `widgetPoint`, topmost first
    // found; hidden and locked art and art on hidden or locked layers are passed over.
    ArtId artAt(const QPointF& widgetPoint) const;

    // How often the canvas has painted itself, for tests of when repaints happen.
    int paintCount() const { return paints_; }

signals:
    // The user changed the selection with a click.
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Document* document_ = nullptr;
    int paints_ = 0;
};

}  // namespace easel
