/*
 * Wraps one QSettings store whose file or key is named after the application name with its spaces
 * removed. set writes booleans as 0 or 1 and then emits changed with the value it was given.
 */
#include "settings.h"

#include <QCoreApplication>

Settings::Settings(QObject* parent)
    : QObject(parent),
      settings_(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                QCoreApplication::applicationName().remove(' ')) {}

void Settings::set(QString strName, QVariant val) {
    if (val.type() == QVariant::Bool) {
        settings_.setValue(strName, val.toBool() ? 1 : 0);
    } else {
        settings_.setValue(strName, val);
    }
    emit changed(strName, val);
}

QVariant Settings::get(QString strName, QVariant def) const {
    return settings_.value(strName, def);
}

void Settings::removeValue(QString strName) {
    settings_.remove(strName);
}

void Settings::removeFolder(QString strName) {
    settings_.beginGroup(strName);
    // An empty key inside the group removes every key below that group.
    settings_.remove("");
    settings_.endGroup();
}
