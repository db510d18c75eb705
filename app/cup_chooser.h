#pragma once

// The label window's "Cup" list (app.cups): the named cup sizes of cups/cup_library.h, and
// which of them the diameters now are.
//
// Choosing a cup asks its owner for that cup's diameters (`chosen`); the owner answers every
// change of its diameters, the user's own typing included, with showDiameters. The list then
// shows the cup those diameters are (the one chosen last when several share them), or
// "Custom" when they are no cup's. GUI thread only.

#include <QObject>
#include <QStringList>
#include <QVector>

#include "cup_library.h"

class CupChooser : public QObject {
    Q_OBJECT
    // "Custom", then each cup's title, in the table's order.
    Q_PROPERTY(QStringList names READ names CONSTANT)
    // The index into names: 0 for "Custom".
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)

public:
    explicit CupChooser(QVector<cups::Cup> cups, QObject* parent = nullptr);

    QStringList names() const;
    int current() const { return current_; }
    const QVector<cups::Cup>& cups() const { return cups_; }

    // Choosing "Custom" changes nothing else; choosing a cup asks for its diameters. An index
    // out of range does nothing.
    void setCurrent(int index);

    // The diameters now in use, in points.
    void showDiameters(double top, double bottom);

signals:
    void currentChanged();
    // Diameters in points.
    void chosen(double top, double bottom);

private:
    bool fits(int index, double top, double bottom) const;

    QVector<cups::Cup> cups_;
    int current_ = 0;
};
