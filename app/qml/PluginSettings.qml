import QtQuick 2.9
import QtQuick.Layouts 1.3
import PlinthUI 2.1

// The settings page. Every change is written to the settings at once.
Item {
    id: page

    // Until the start code has run, its own changes to the controls are not written back.
    property bool ready: false
    readonly property bool windows: Qt.platform.os === "windows"
    readonly property var driverValues: ["", "system", "angle-d3d11", "angle-d3d9",
                                         "angle-software", "software"]

    // Loosely: the store hands a boolean back as 0 or 1, or as the text of either.
    function isOn(value) {
        return value != false
    }

    Component.onCompleted: {
        notify.checked = isOn(app.settings.get("UpdateChecker/CheckForUpdates", true))
        betas.checked = app.about.betaVersion
                        || isOn(app.settings.get("UpdateChecker/IncludingBetas", false))
        var index = driverValues.indexOf(app.settings.get("OpenGLDriver", ""))
        drivers.currentIndex = index < 0 ? 0 : index
        ready = true
    }

    GridLayout {
        anchors.fill: parent
        anchors.margins: 16
        columns: 2
        columnSpacing: 16
        rowSpacing: 32

        Label {
            Layout.preferredWidth: 150
            Layout.topMargin: 4
            Layout.alignment: Qt.AlignTop | Qt.AlignLeft
            visible: page.windows
            text: "Graphics"
            color: "white"
            font.bold: true
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: page.windows
            spacing: 16

            RowLayout {
                Label {
                    Layout.fillWidth: true
                    text: "OpenGL driver"
                }
                ComboBox {
                    id: drivers
                    objectName: "openGLDriver"
                    Layout.preferredWidth: 270
                    model: ["Auto", "System OpenGL driver", "Emulated with Direct 3D 11",
                            "Emulated with Direct 3D 9", "Emulated with Direct 3D in software mode",
                            "Software OpenGL driver"]
                    onCurrentIndexChanged: {
                        if (page.ready)
                            app.settings.set("OpenGLDriver", page.driverValues[currentIndex])
                    }
                }
            }

            Label {
                Layout.fillWidth: true
                Layout.topMargin: -8
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                text: "Use \"Auto\" unless you have problems with user interface appearance. In that case try Direct 3D or software emulation to get better results. Requires restart."
            }
        }

        Label {
            Layout.preferredWidth: 150
            Layout.topMargin: 4
            Layout.alignment: Qt.AlignTop | Qt.AlignLeft
            text: "Updates"
            color: "white"
            font.bold: true
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 16

            CheckBox {
                id: notify
                objectName: "notifyAboutUpdates"
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: "Notify about updates"
                onCheckedChanged: {
                    if (page.ready)
                        app.settings.set("UpdateChecker/CheckForUpdates", checked)
                }
            }

            CheckBox {
                id: betas
                objectName: "includingBetas"
                Layout.fillWidth: true
                text: "Including beta versions"
                enabled: notify.checked && !app.about.betaVersion
                onCheckedChanged: {
                    if (page.ready && !app.about.betaVersion)
                        app.settings.set("UpdateChecker/IncludingBetas", checked)
                }
            }
        }

        Item {
            Layout.columnSpan: 2
            Layout.fillHeight: true
        }

        Label {
            objectName: "openSystemFolder"
            Layout.columnSpan: 2
            Layout.alignment: Qt.AlignHCenter
            text: "Open System Folder..."
            font.underline: true
            font.pixelSize: 9

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: Qt.openUrlExternally(app.systemFolderUrl)
            }
        }
    }
}
