#include "cup_chooser.h"

#include <cmath>
#include <utility>

namespace {

// How far typed diameters may lie from a cup's and still be that cup: the number fields show
// three decimals of the document's unit, and a thousandth of an inch is 0.072 pt.
constexpr double kSameDiameter = 0.1;  // points

}  // namespace

CupChooser::CupChooser(QVector<cups::Cup> cups, QObject* parent)
    : QObject(parent), cups_(std::move(cups)) {}

QStringList CupChooser::names() const {
    QStringList names{QStringLiteral("Custom")};
    for (const cups::Cup& cup : cups_)
        names << cup.title();
    return names;
}

void CupChooser::setCurrent(int index) {
    if (index < 0 || index > cups_.size() || index == current_)
        return;
    current_ = index;
    emit currentChanged();
    if (index > 0)
        emit chosen(cups_[index - 1].top, cups_[index - 1].bottom);
}

void CupChooser::showDiameters(double top, double bottom) {
    if (current_ > 0 && fits(current_, top, bottom))
        return;
    int found = 0;
    for (int k = 1; k <= cups_.size() && found == 0; ++k) {
        if (fits(k, top, bottom))
            found = k;
    }
    if (found != current_) {
        current_ = found;
        emit currentChanged();
    }
}

bool CupChooser::fits(int index, double top, double bottom) const {
    const cups::Cup& cup = cups_[index - 1];
    return std::fabs(cup.top - top) <= kSameDiameter &&
           std::fabs(cup.bottom - bottom) <= kSameDiameter;
}
