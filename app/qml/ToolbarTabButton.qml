import QtQuick 2.9
import QtQuick.Layouts 1.3

// One image button of the header bar.
Item {
    id: button

    property string image: ""
    property bool active: false
    property bool hovered: false
    property bool pressed: false

    signal activated()

    width: 24
    height: 48
    implicitWidth: 24
    implicitHeight: 48

    Image {
        objectName: "buttonImage"
        anchors.fill: parent
        fillMode: Image.Pad
        source: "images/%1-%2-%3.png".arg(button.image)
                                     .arg(button.active ? "active" : "inactive")
                                     .arg(button.pressed ? "pressed"
                                                         : button.hovered ? "hover" : "normal")
    }

    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: button.hovered = true
        onExited: {
            button.hovered = false
            button.pressed = false
        }
        onPressed: button.pressed = true
        onReleased: button.pressed = false
        onClicked: button.activated()
    }
}
