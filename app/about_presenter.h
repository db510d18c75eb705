#pragma once

// Version data for the about and settings pages (app.about).

#include <QObject>
#include <QString>

class AboutPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool betaVersion READ betaVersion CONSTANT)
    Q_PROPERTY(int year READ year CONSTANT)

public:
    explicit AboutPresenter(QObject* parent = nullptr);

    QString version() const;
    bool betaVersion() const { return false; }  // a release build
    int year() const { return 2021; }
};
