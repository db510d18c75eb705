import QtQuick 2.9
import QtQuick.Layouts 1.3
import QtQuick.Templates 2.12 as T
import PlinthUI 2.1

// A caption, a number field and its unit, in a row.
//
// The field shows `value` rounded to `precision` decimals. A typed value is committed by
// Return or Enter and by leaving the field (also by pressing a button elsewhere, which takes
// the focus); the Up and Down keys step by `step` and commit at once. A committed value is
// rounded to `precision` decimals and kept within `from`..`to`; an empty or unchanged text
// commits nothing, and the field then shows the value again.
//
// A length may be typed with a unit of its own ("8cm", "3.5 in"): it is converted into
// `units` when both are lengths the field knows. Any other unit is refused: nothing is
// committed, the field keeps the text and `refusal` says why below it until the text is
// edited or the field is entered again; leaving the field shows the value again.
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

    // Why the text typed last was not taken; empty when it was.
    property string refusal: ""

    // After each commit, with the committed (shown) value.
    signal valueModified(real committed)

    // Points per unit of each length unit a value may be typed in.
    readonly property var pointsPerUnit: ({
        "mm": 72 / 25.4, "cm": 72 / 2.54, "in": 72, "pt": 1, "pc": 12, "px": 1, "ft": 864
    })

    // The number `text` stands for in `units`; NaN, with `refusal` set, when its unit cannot
    // be converted; NaN alone when it holds no number.
    function parseTyped(text) {
        var parts = /^\s*(-?\d*(?:[.,]\d*)?)\s*([A-Za-z]*)\s*$/.exec(text)
        if (parts === null)
            return NaN
        var number = parseFloat(parts[1].replace(",", "."))
        var typedUnit = parts[2].toLowerCase()
        if (isNaN(number) || typedUnit === "" || typedUnit === units.toLowerCase())
            return number
        var known = Object.keys(pointsPerUnit).join(", ")
        if (pointsPerUnit[typedUnit] === undefined) {
            refusal = "\"%1\" is not a unit of length (%2)".arg(parts[2]).arg(known)
            return NaN
        }
        if (pointsPerUnit[units.toLowerCase()] === undefined) {
            refusal = "This field cannot convert %1: type the number alone".arg(parts[2])
            return NaN
        }
        return number * pointsPerUnit[typedUnit] / pointsPerUnit[units.toLowerCase()]
    }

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
    // The refusal hangs below the field, over the row beneath.
    z: refusal !== "" ? 1 : 0

    Label {
        id: caption
        Layout.fillWidth: true
        elide: Text.ElideRight
    }

    T.TextField {
        id: input
        objectName: "numberInput"

        // The text last put on display; a commit of this text changes nothing.
        property string shown: ""

        function show() {
            shown = field.format(field.value)
            text = shown
        }

        function typedValue() {
            return field.parseTyped(text)
        }

        function commitText() {
            if (text === shown)
                return
            field.refusal = ""
            var v = typedValue()
            if (field.refusal !== "" && activeFocus)
                selectAll()
            else if (isNaN(v))
                show()
            else
                field.commit(v)
        }

        function stepBy(delta) {
            var v = typedValue()
            field.refusal = ""
            field.commit((isNaN(v) ? field.value : v) + delta)
        }

        implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                       || contentWidth + leftPadding + rightPadding
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                 contentHeight + topPadding + bottomPadding)
        Layout.preferredWidth: 84
        horizontalAlignment: TextInput.AlignRight
        verticalAlignment: TextInput.AlignVCenter
        selectByMouse: true
        font.pixelSize: Theme.fontSize
        color: Theme.text
        selectionColor: Theme.accent
        selectedTextColor: Theme.field
        leftPadding: 6
        rightPadding: 6
        topPadding: 2
        bottomPadding: 2
        // Digits with at most `precision` decimals, after a point or a comma, and maybe a
        // unit; a sign only where the range has room for negative values.
        validator: RegExpValidator {
            regExp: new RegExp("^" + (field.from < 0 ? "-?" : "") + "\\d*"
                               + (field.precision > 0 ? "([.,]\\d{0," + field.precision + "})?" : "")
                               + " ?[A-Za-z]*$")
        }

        onAccepted: commitText()
        onTextEdited: field.refusal = ""
        onActiveFocusChanged: {
            if (activeFocus)
                field.refusal = ""
            else
                commitText()
        }
        Keys.onUpPressed: stepBy(field.step)
        Keys.onDownPressed: stepBy(-field.step)

        background: Rectangle {
            implicitWidth: 84
            implicitHeight: Theme.controlHeight
            radius: 3
            color: Theme.field
            border.width: 1
            border.color: field.refusal !== "" ? "#ed1d24"
                                               : input.activeFocus ? Theme.accent : Theme.border
        }

        Rectangle {
            objectName: "refusal"
            visible: field.refusal !== ""
            anchors.top: parent.bottom
            anchors.topMargin: 2
            anchors.right: parent.right
            z: 10
            width: refusalText.implicitWidth + 12
            height: refusalText.implicitHeight + 8
            radius: 3
            color: "#ed1d24"

            Text {
                id: refusalText
                objectName: "refusalText"
                anchors.centerIn: parent
                text: field.refusal
                color: "white"
                font.pixelSize: Theme.fontSize - 1
            }
        }
    }

    Label {
        text: field.units
        visible: text !== ""
        Layout.minimumWidth: 24
    }
}
