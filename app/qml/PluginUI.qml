import QtQuick 2.9
import QtQuick.Layouts 1.3
import PlinthUI 2.1

// The label window: a header bar with the page buttons above the selected page.
Rectangle {
    id: root

    property int selectedPage: 0
    readonly property var pages: [
        { title: "Tessaly Maker", file: "PluginMain.qml", image: "label" },
        { title: "About", file: "PluginAbout.qml", image: "about" },
        { title: "Settings", file: "PluginSettings.qml", image: "settings" },
        { title: "Help", file: "PluginHelp.qml", image: "help" }
    ]

    width: 600
    height: 520
    color: "#303038"

    Component.onCompleted: {
        app.window.resize(width, height)
        app.requestInformation()
        // Made once the plug-in has answered, so that the page's figures are worked out and
        // its texts laid out once, with the answer, rather than first for the placeholders.
        page.active = true
        // Absent from builds without the update checker.
        if (app.updates)
            app.updates.startChecking()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            color: "#1F1E24"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 16

                Label {
                    objectName: "pageTitle"
                    Layout.preferredWidth: 150
                    text: root.pages[root.selectedPage].title
                    color: "white"
                    font.bold: true
                    font.pixelSize: 14
                    font.capitalization: Font.AllUppercase
                }

                Item {
                    Layout.fillWidth: true
                }

                Repeater {
                    model: root.pages

                    ToolbarTabButton {
                        objectName: "pageButton" + index
                        image: modelData.image
                        active: index === root.selectedPage
                        onActivated: root.selectedPage = index
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: "#E5C501"
        }

        // Each page is made anew when selected: what lasts is held by app and the settings.
        Loader {
            id: page
            objectName: "page"
            active: false
            Layout.fillWidth: true
            Layout.fillHeight: true
            source: root.pages[root.selectedPage].file
        }
    }
}
