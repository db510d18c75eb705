import QtQuick 2.9
import QtQuick.Templates 2.12 as T

// A push button. It takes the focus when pressed, so a number field being edited commits
// its value before the button's click is handled. The focused button wears a ring and is
// pressed by Return and Enter as well as by Space.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: activate(event)
    Keys.onEnterPressed: activate(event)

    function activate(event) {
        event.accepted = true
        if (enabled && !event.isAutoRepeat)
            clicked()
    }

    font.pixelSize: Theme.fontSize
    leftPadding: 16
    rightPadding: 16
    topPadding: 6
    bottomPadding: 6

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? Theme.brightText : Theme.disabledText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 80
        implicitHeight: 32
        radius: 3
        color: control.down ? Theme.buttonPressed
                            : control.hovered ? Theme.buttonHover : Theme.button
        border.width: 1
        border.color: Theme.border

        Rectangle {
            objectName: "focusRing"
            // Inside the button, so that a scene clipping at the button's edge keeps it.
            anchors.fill: parent
            radius: parent.radius
            color: "transparent"
            border.width: 2
            border.color: Theme.accent
            visible: control.activeFocus
        }
    }
}
