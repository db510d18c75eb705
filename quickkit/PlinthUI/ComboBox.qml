import QtQuick 2.9
import QtQuick.Templates 2.12 as T

// A drop-down list of texts. Given syncSource and syncProperty the current index shows that
// property and every choice the user makes is written back to it; the list then shows what
// the property holds, so a choice the source changes or refuses is not left on display.
T.ComboBox {
    id: control

    property QtObject syncSource: null
    property string syncProperty: ""
    readonly property bool synced: syncSource !== null && syncProperty !== ""
    // Whether the list is open. The field's border reads this rather than the popup, which
    // would make the popup and its list for every combo box of a page before any is opened.
    property bool popupShown: false

    function pull() {
        if (synced)
            currentIndex = Qt.binding(function() { return control.syncSource[control.syncProperty] })
    }

    Component.onCompleted: pull()
    onSyncSourceChanged: pull()
    onSyncPropertyChanged: pull()
    onActivated: {
        if (synced) {
            syncSource[syncProperty] = index
            pull()
        }
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    leftPadding: padding + (!mirrored || !indicator || !indicator.visible ? 0 : indicator.width + spacing)
    rightPadding: padding + (mirrored || !indicator || !indicator.visible ? 0 : indicator.width + spacing)

    font.pixelSize: Theme.fontSize
    focusPolicy: Qt.StrongFocus

    delegate: T.ItemDelegate {
        objectName: "choice" + index
        width: control.width
        height: Theme.controlHeight
        // The row is only as tall as the field: the style's padding would leave the text no
        // height at all.
        topPadding: 0
        bottomPadding: 0
        leftPadding: 8
        rightPadding: 8
        highlighted: control.highlightedIndex === index
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                 implicitContentHeight + topPadding + bottomPadding,
                                 implicitIndicatorHeight + topPadding + bottomPadding)
        contentItem: Text {
            objectName: "choiceText"
            text: modelData
            font: control.font
            color: highlighted ? Theme.field : Theme.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: highlighted ? Theme.accent : Theme.field
        }
    }

    indicator: Text {
        x: control.width - width - 8
        y: (control.height - height) / 2
        text: "\u25be"
        font.pixelSize: Theme.fontSize
        color: control.enabled ? Theme.text : Theme.disabledText
    }

    contentItem: Text {
        leftPadding: 8
        rightPadding: control.indicator.width + 8
        text: control.displayText
        font: control.font
        color: control.enabled ? Theme.text : Theme.disabledText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: Theme.controlHeight
        radius: 3
        color: Theme.field
        border.width: 1
        border.color: control.visualFocus || control.popupShown ? Theme.accent : Theme.border
    }

    popup: T.Popup {
        objectName: "choices"
        onVisibleChanged: control.popupShown = visible
        y: control.height
        width: control.width
        implicitHeight: contentItem.implicitHeight + 2
        padding: 1

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
        }

        background: Rectangle {
            color: Theme.field
            border.color: Theme.border
        }
    }
}
