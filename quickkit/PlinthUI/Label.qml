import QtQuick 2.9
import QtQuick.Controls 2.2 as Q

// Text on the kit's dark background. Links take the text's colour unless told otherwise.
Q.Label {
    color: Theme.text
    linkColor: color
    font.pixelSize: Theme.fontSize
}
