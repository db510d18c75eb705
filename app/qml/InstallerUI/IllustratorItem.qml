import QtQuick 2.9
import QtQuick.Layouts 1.3
import PlinthUI 2.1

// One installation: its name with a tick, and its folder. A click anywhere flips the tick,
// unless the installation is unavailable: then its reason shows and the tick stays as it is.
Rectangle {
    id: item

    property string name
    property string path
    property bool installed
    property string unavailable

    radius: 4
    color: "#3A3A42"
    implicitHeight: content.implicitHeight + 2 * 8 + 4

    MouseArea {
        objectName: "itemArea"
        anchors.fill: parent
        enabled: item.unavailable === ""
        cursorShape: Qt.PointingHandCursor
        onClicked: item.installed = !item.installed
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        CheckBox {
            id: tick
            objectName: "tick"
            Layout.fillWidth: true
            enabled: item.unavailable === ""
            opacity: enabled ? 1 : 0.5
            text: item.name
            font.pixelSize: 16
            font.bold: true
            syncSource: item
            syncProperty: "installed"

            contentItem: Text {
                text: tick.text
                font: tick.font
                color: "white"
                leftPadding: tick.indicator.width + tick.spacing
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }

        Label {
            objectName: "path"
            Layout.fillWidth: true
            text: item.path
            font.pixelSize: 10
            color: "white"
            elide: Text.ElideMiddle
        }

        Label {
            objectName: "unavailable"
            Layout.fillWidth: true
            visible: item.unavailable !== ""
            text: item.unavailable
            font.pixelSize: 10
            color: "#ffb0b0"
            wrapMode: Text.WordWrap
        }
    }
}
