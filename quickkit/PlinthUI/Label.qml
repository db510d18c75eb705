import QtQuick 2.9
import QtQuick.Templates 2.12 as T

// Text on the kit's dark background. Links take the text's colour unless told otherwise.
T.Label {
    color: Theme.text
    linkColor: color
    font.pixelSize: Theme.fontSize
}
