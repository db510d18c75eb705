import QtQuick 2.9
import QtQuick.Templates 2.12 as T

// A check box. Given syncSource and syncProperty it shows that property and writes every
// change the user makes back to it; the box then shows what the property holds, so a value
// the source refuses does not stay ticked.
T.CheckBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    property QtObject syncSource: null
    property string syncProperty: ""
    readonly property bool synced: syncSource !== null && syncProperty !== ""

    function pull() {
        if (synced)
            checked = Qt.binding(function() { return !!control.syncSource[control.syncProperty] })
    }

    Component.onCompleted: pull()
    onSyncSourceChanged: pull()
    onSyncPropertyChanged: pull()
    onToggled: {
        if (synced) {
            syncSource[syncProperty] = checked
            pull()
        }
    }

    font.pixelSize: Theme.fontSize
    spacing: 8
    padding: 0

    indicator: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 2
        color: Theme.field
        border.width: 1
        border.color: control.visualFocus ? Theme.accent : Theme.border
        opacity: control.enabled ? 1 : 0.5

        Rectangle {
            anchors.centerIn: parent
            width: 8
            height: 8
            radius: 1
            color: Theme.accent
            visible: control.checked
        }
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? Theme.text : Theme.disabledText
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
    }
}
