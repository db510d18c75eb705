pragma Singleton
import QtQuick 2.9

// The colours and type sizes of the kit, made for the dark scenes of the application.
QtObject {
    readonly property color text: "#d9d9de"
    readonly property color brightText: "#ffffff"
    readonly property color disabledText: "#6c6b75"
    readonly property color field: "#26252b"
    readonly property color border: "#4d4c57"
    readonly property color button: "#45444e"
    readonly property color buttonHover: "#53525d"
    readonly property color buttonPressed: "#393841"
    readonly property color accent: "#e5c501"
    readonly property int fontSize: 12
    readonly property int titleFontSize: 20
    readonly property int controlHeight: 22
}
