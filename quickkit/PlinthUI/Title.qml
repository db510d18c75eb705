import QtQuick 2.9
import QtQuick.Controls 2.2 as Q

// A heading.
Q.Label {
    color: Theme.brightText
    linkColor: color
    font.pixelSize: Theme.titleFontSize
    font.bold: true
}
