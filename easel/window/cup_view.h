#pragma once

// "On the Cup": the selected Tessaly envelope wrapped on the container its job was made for,
// turned by dragging (sideways round the container, up and down to look from higher or
// lower), with buttons for the four sides and a choice of projection.
//
// Runs on the GUI thread. The view holds no document: it asks for the window's current one
// each time it paints, and its owner calls documentChanged whenever the document, the
// selection or the live preview of a job changed. The label is painted flat again only then;
// turning the cup reuses that picture. Repaints are coalesced by Qt, so while a job runs the
// view shows the newest preview it had time for.

#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>

#include "document.h"
#include "mockup.h"

class QCheckBox;
class QLabel;

namespace easel {

class CupView : public QWidget {
    Q_OBJECT
public:
    // `document` gives the document to show, or null; it is called while painting.
    explicit CupView(std::function<const Document*()> document, QWidget* parent = nullptr);

    MockupView view() const { return view_; }
    void setView(const MockupView& view);

    // The label shown at the last paint, kNoArt when there was none to show.
    ArtId shownEnvelope() const { return shown_; }
    // How often the label was painted flat, and the cup drawn (not merely shown again), for
    // tests.
    int flatPaints() const { return flatPaints_; }
    int cupPaints() const { return cupPaints_; }

public slots:
    void documentChanged();

signals:
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize sizeHint() const override { return {480, 480}; }

private:
    std::function<const Document*()> document_;
    MockupView view_;
    std::optional<FlatLabel> flat_;
    bool stale_ = true;
    // The last picture of the cup; made again when the view, the size or the label changed.
    QImage picture_;
    double flatResolution_ = 0;
    ArtId shown_ = kNoArt;
    QPoint dragFrom_;
    bool dragging_ = false;
    int flatPaints_ = 0;
    int cupPaints_ = 0;
};

// The window around the view: the view, Front / Back / Left / Right, "Orthographic".
class CupDialog : public QDialog {
    Q_OBJECT
public:
    explicit CupDialog(std::function<const Document*()> document, QWidget* parent = nullptr);

    CupView* cupView() const { return view_; }

public slots:
    void documentChanged() { view_->documentChanged(); }

private:
    void turnTo(double azimuth);

    CupView* view_ = nullptr;
    QCheckBox* orthographic_ = nullptr;
};

}  // namespace easel
