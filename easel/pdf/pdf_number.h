#pragma once

// Numbers as Easel writes them into PDF content and objects.

#include <QString>

#include <string>

namespace easel {

// A PDF number to a hundred-thousandth (of a point, of a colour part), without trailing zeros.
inline std::string pdfNumber(double v) {
    QString s = QString::number(v, 'f', 5);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s.toStdString();
}

}  // namespace easel
