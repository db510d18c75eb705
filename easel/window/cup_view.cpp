/*
 * Shows the selected label wrapped on its cup in two cached stages. paintEvent makes a flat
 * picture of the label only when documentChanged has marked it stale, or when the widget outgrows
 * that picture's resolution by more than 1.25 times. It then renders the cup from the flat picture
 * only when the cup picture's size no longer matches, which a cleared picture never does.
 * Dragging, the side buttons and the projection box all go through setView, which clears the cup
 * picture and emits viewChanged.
 */
#include "cup_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "mockup_options.h"

namespace easel {

namespace {

// Degrees the cup turns per pixel dragged.
constexpr double kTurnPerPixel = 0.5;

}  // namespace

CupView::CupView(std::function<const Document*()> document, QWidget* parent)
    : QWidget(parent), document_(std::move(document)) {
    setMinimumSize(160, 160);
    setCursor(Qt::OpenHandCursor);
}

void CupView::setView(const MockupView& view) {
    view_ = view;
    // Cleared so that the next paint renders the cup again even at an unchanged size.
    picture_ = QImage();
    // Clamped after the copy, so a drag past the limit stays at kMaxElevation.
    view_.elevation = std::clamp(view_.elevation, -kMaxElevation, kMaxElevation);
    update();
    emit viewChanged();
}

void CupView::documentChanged() {
    stale_ = true;
    update();
}

void CupView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient backdrop(0, 0, 0, height());
    backdrop.setColorAt(0, QColor(250, 250, 252));
    backdrop.setColorAt(1, QColor(214, 218, 224));
    painter.fillRect(rect(), backdrop);

    const double dpr = devicePixelRatioF();
    // Device pixels, at least 1 each way: a 300 by 200 widget at ratio 1.5 gives 450 by 300.
    const QSize pixels(std::max(1, int(width() * dpr)), std::max(1, int(height() * dpr)));
    const Document* document = document_ ? document_() : nullptr;
    if (stale_) {
        const ArtId envelope = document ? findLabelEnvelope(*document, true) : kNoArt;
        flat_.reset();
        if (envelope != kNoArt) {
            if (const std::optional<Cup> cup = labelCup(*document, envelope)) {
                flatResolution_ = flatResolutionFor(*cup, pixels);
                flat_ = makeFlatLabel(*document, envelope, *cup, flatResolution_);
                ++flatPaints_;
            }
        }
        // kNoArt also when an envelope was found but labelCup gave no cup for it.
        shown_ = flat_ ? envelope : kNoArt;
        stale_ = false;
        picture_ = QImage();
    } else if (flat_ && document) {
        // Grown much larger than the flat picture was made for: paint it again, finer.
        const double finer = flatResolutionFor(flat_->cup, pixels);
        // Only a clear gain redraws: made at 100, a finer resolution of 130 redraws, but 120 does
        // not.
        if (finer > flatResolution_ * 1.25) {
            flatResolution_ = finer;
            flat_ = makeFlatLabel(*document, shown_, flat_->cup, finer);
            picture_ = QImage();
            ++flatPaints_;
            if (!flat_)
                shown_ = kNoArt;
        }
    }

    if (!flat_) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("Select a Tessaly label to see it on its cup."));
        return;
    }
    // A cleared picture has a null size, so it never matches and the cup is rendered again.
    if (picture_.size() != pixels) {
        picture_ = renderMockup(*flat_, view_, pixels);
        picture_.setDevicePixelRatio(dpr);
        ++cupPaints_;
    }
    painter.drawImage(QPointF(0, 0), picture_);
}

void CupView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    dragFrom_ = event->pos();
    setCursor(Qt::ClosedHandCursor);
}

void CupView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    const QPoint delta = event->pos() - dragFrom_;
    dragFrom_ = event->pos();
    MockupView v = view_;
    // The cup's surface follows the hand: dragging to the right brings its left side round.
    v.azimuth = std::remainder(v.azimuth - delta.x() * kTurnPerPixel, 360.0);
    // Not wrapped here; setView clamps it.
    v.elevation += delta.y() * kTurnPerPixel;
    setView(v);
}

void CupView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
}

CupDialog::CupDialog(std::function<const Document*()> document, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("On the Cup"));
    view_ = new CupView(std::move(document), this);
    auto* buttons = new QHBoxLayout;
    for (const char* name :
         {QT_TR_NOOP("Front"), QT_TR_NOOP("Back"), QT_TR_NOOP("Left"), QT_TR_NOOP("Right")}) {
        auto* button = new QPushButton(tr(name), this);
        // Lower-cased from the untranslated name, e.g. "front", so viewAzimuth and the object name
        // do not depend on the language.
        const QString side = QString::fromLatin1(name).toLower();
        button->setObjectName(side);
        // Keeps Enter in the dialog from clicking a side button.
        button->setAutoDefault(false);
        const double azimuth = viewAzimuth(side);
        connect(button, &QPushButton::clicked, this, [this, azimuth] { turnTo(azimuth); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    orthographic_ = new QCheckBox(tr("Orthographic"), this);
    orthographic_->setObjectName("orthographic");
    // Starts from the current view so that the azimuth and elevation are kept.
    connect(orthographic_, &QCheckBox::toggled, this, [this](bool on) {
        MockupView v = view_->view();
        v.projection = on ? Projection::Orthographic : Projection::Perspective;
        view_->setView(v);
    });
    buttons->addWidget(orthographic_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
    resize(520, 580);
}

void CupDialog::turnTo(double azimuth) {
    MockupView v = view_->view();
    v.azimuth = azimuth;
    view_->setView(v);
}

}  // namespace easel
