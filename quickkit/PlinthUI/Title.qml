import QtQuick 2.9
import QtQuick.Templates 2.12 as T

// A heading.
T.Label {
    color: Theme.brightText
    linkColor: color
    font.pixelSize: Theme.titleFontSize
    font.bold: true
}
