import QtQuick 2.9
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.2 as Q
import PlinthUI 2.1

// A caption, a number field and its unit, in a row.
//
// The field shows `value` rounded to `precision` decimals. A typed value is committed by
// Return or Enter and by leaving the field (also by pressing a button elsewhere, which takes
// the focus); the Up and Down keys step by `step` and commit at once. A committed value is
// rounded to `precision` decimals and kept within `from`..`to`; an empty or unchanged text
// commits nothing, and the field then shows the value again.
//
// Given syncSource and syncProperty the field shows that property multiplied by
// syncValueScale and writes each committed value, divided by syncValueScale, back to it:
// one write per commit.
RowLayout {
    id: field

    property alias title: caption.text
    property string units: ""
    property real from: 0
    property real to: 100
    property int precision: 2
    property real step: 1
    property real value: 0

    property QtObject syncSource: null
    property string syncProperty: ""
    property real syncValueScale: 1
    readonly property bool synced: syncSource !== null && syncProperty !== ""
    readonly property real syncedValue: synced ? Number(syncSource[syncProperty]) * syncValueScale
                                               : NaN

    // After each commit, with the committed (shown) value.
    signal valueModified(real committed)

    function format(v) {
        return isFinite(v) ? String(Number(v.toFixed(precision))) : ""
    }

    function commit(v) {
        var factor = Math.pow(10, precision)
        v = Math.min(Math.max(Math.round(v * factor) / factor, from), to)
        if (synced)
            syncSource[syncProperty] = v / syncValueScale
        else
            value = v
        // The source may keep its old value, or change it to something else.
        input.show()
        valueModified(v)
    }

    onSyncedValueChanged: if (synced) value = syncedValue
    onValueChanged: input.show()
    onPrecisionChanged: input.show()
    Component.onCompleted: {
        if (synced)
            value = syncedValue
        input.show()
    }

    spacing: 8

    Label {
        id: caption
        Layout.fillWidth: true
        elide: Text.ElideRight
    }

    Q.TextField {
        id: input
        objectName: "numberInput"

        // The text last put on display; a commit of this text changes nothing.
        property string shown: ""

        function show() {
            shown = field.format(field.value)
            text = shown
        }

        function typedValue() {
            return parseFloat(text.replace(",", "."))
        }

        function commitText() {
            if (text === shown)
                return
            var v = typedValue()
            if (isNaN(v))
                show()
            else
                field.commit(v)
        }

        function stepBy(delta) {
            var v = typedValue()
            field.commit((isNaN(v) ? field.value : v) + delta)
        }

        Layout.preferredWidth: 84
        horizontalAlignment: TextInput.AlignRight
        selectByMouse: true
        font.pixelSize: Theme.fontSize
        color: Theme.text
        selectionColor: Theme.accent
        selectedTextColor: Theme.field
        leftPadding: 6
        rightPadding: 6
        topPadding: 2
        bottomPadding: 2
        // Digits with at most `precision` decimals, after a point or a comma; a sign only
        // where the range has room for negative values.
        validator: RegExpValidator {
            regExp: new RegExp("^" + (field.from < 0 ? "-?" : "") + "\\d*"
                               + (field.precision > 0 ? "([.,]\\d{0," + field.precision + "})?" : "")
                               + "$")
        }

        onAccepted: commitText()
        onActiveFocusChanged: if (!activeFocus) commitText()
        Keys.onUpPressed: stepBy(field.step)
        Keys.onDownPressed: stepBy(-field.step)

        background: Rectangle {
            implicitWidth: 84
            implicitHeight: Theme.controlHeight
            radius: 3
            color: Theme.field
            border.width: 1
            border.color: input.activeFocus ? Theme.accent : Theme.border
        }
    }

    Label {
        text: field.units
        visible: text !== ""
        Layout.minimumWidth: 24
    }
}
