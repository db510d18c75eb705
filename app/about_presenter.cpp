/*
 * Reports the application object's version; beta flag and year are fixed.
 */
#include "about_presenter.h"

#include <QCoreApplication>

AboutPresenter::AboutPresenter(QObject* parent) : QObject(parent) {}

QString AboutPresenter::version() const {
    return QCoreApplication::applicationVersion();
}
