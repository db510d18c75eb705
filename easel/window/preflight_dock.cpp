/*
 * A dock listing preflight findings: showFindings replaces every row with one per finding, with a
 * warning or note icon and the message as tooltip, then shows the dock; lines reads the rows back
 * as text.
 */
#include "preflight_dock.h"

#include <QApplication>
#include <QListWidget>
#include <QStyle>

namespace easel {

PreflightDock::PreflightDock(QWidget* parent) : QDockWidget(tr("Preflight"), parent) {
    setObjectName("preflight");
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    list_ = new QListWidget(this);
    list_->setWordWrap(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    setWidget(list_);
}

void PreflightDock::showFindings(const std::vector<PreflightFinding>& findings) {
    list_->clear();
    const QStyle* style = QApplication::style();
    for (const PreflightFinding& f : findings) {
        // The item joins list_ when constructed, and the list deletes it on the next clear().
        auto* item = new QListWidgetItem(f.line(), list_);
        item->setIcon(style->standardIcon(f.isWarning() ? QStyle::SP_MessageBoxWarning
                                                        : QStyle::SP_MessageBoxInformation));
        item->setToolTip(f.message);
    }
    // An empty result still gets one row, so lines() then returns that single sentence rather than
    // an empty list.
    if (findings.empty())
        new QListWidgetItem(tr("The label is ready to print: nothing to report."), list_);
    show();
    raise();
}

QStringList PreflightDock::lines() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i)
        out << list_->item(i)->text();
    return out;
}

}  // namespace easel
