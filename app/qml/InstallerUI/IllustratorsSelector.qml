import QtQuick 2.9
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.2 as Quick
import PlinthUI 2.1

// The first page: the installations found, each with its tick, and the way on.
Item {
    id: page

    signal updateRequested()

    readonly property var illustrators: app.pluginsInstaller.illustrators
    readonly property bool found: illustrators.length > 0

    // Deferred: the stack still holds the focus while it shows the page.
    Quick.StackView.onStatusChanged: {
        if (Quick.StackView.status === Quick.StackView.Active)
            Qt.callLater(function() { updateButton.forceActiveFocus() })
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        Title {
            objectName: "selectorTitle"
            Layout.fillWidth: true
            text: "Tessaly Plugin Installer"
            color: "white"
        }

        Label {
            objectName: "dmgWarning"
            Layout.fillWidth: true
            visible: app.macStartedFromDMG
            color: "#ed1d24"
            wrapMode: Text.WordWrap
            text: "It looks like the application is started right from the DMG file. Please copy it to the <b>Applications</b> folder first, then start from there. Otherwise the installed plugins will not be able to load."
        }

        Label {
            objectName: "introduction"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "In order to be used with Adobe Illustrator, Tessaly needs to be installed there as a plugin. Once done, you can make Tessaly labels right in Illustrator."
        }

        Label {
            objectName: "selectHint"
            Layout.fillWidth: true
            visible: page.found
            wrapMode: Text.WordWrap
            text: "Select the Illustrator(s) you want to use below and click <b>Update Installation</b> to continue. Make sure that no copies of Illustrator are running during the installation as this will affect the process."
        }

        Label {
            objectName: "noneFound"
            Layout.fillWidth: true
            visible: !page.found
            color: "#ed1d24"
            wrapMode: Text.WordWrap
            text: "No Adobe Illustrator installations found. Please make sure you have Adobe Illustrator installed and try again."
        }

        Quick.ScrollView {
            id: scroll
            objectName: "installations"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 8
            visible: page.found
            focusPolicy: Qt.NoFocus
            activeFocusOnTab: false
            clip: true
            contentWidth: availableWidth
            Quick.ScrollBar.horizontal.policy: Quick.ScrollBar.AlwaysOff
            // A list longer than the view says so with a bar that stays, not only while it
            // is scrolled; the items make room for it.
            readonly property bool scrolls: contentHeight > availableHeight
            Quick.ScrollBar.vertical.policy: scrolls ? Quick.ScrollBar.AlwaysOn
                                                     : Quick.ScrollBar.AlwaysOff

            Column {
                width: scroll.availableWidth - (scroll.scrolls ? 14 : 0)
                spacing: 8

                Repeater {
                    model: page.illustrators

                    IllustratorItem {
                        objectName: "installation" + index
                        width: parent.width
                        name: modelData.name
                        path: modelData.path
                        installed: modelData.installed
                        unavailable: modelData.unavailable || ""
                        // Only the user's changes: the flag read from the list when the item
                        // is made is the installer's own already.
                        property bool made: false
                        Component.onCompleted: made = true
                        onInstalledChanged: {
                            if (made)
                                app.pluginsInstaller.toggle(index, installed)
                        }
                    }
                }
            }
        }

        Item {
            objectName: "filler"
            Layout.fillHeight: true
            visible: !page.found
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8

            Button {
                objectName: "quitButton"
                Layout.preferredWidth: 100
                text: "Quit"
                onClicked: app.quit()
            }

            Label {
                objectName: "version"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                // Readable on the page's colour (contrast above 4.5:1).
                color: "#a4a3ad"
                text: "Version %1".arg(app.about.version)
            }

            Button {
                id: updateButton
                objectName: "updateButton"
                Layout.preferredWidth: 200
                text: "Update Installation"
                enabled: page.found
                onClicked: page.updateRequested()
            }
        }
    }
}
