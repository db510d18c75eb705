import QtQuick 2.9
import QtQuick.Layouts 1.3
import PlinthUI 2.1

// The about page.
Item {
    id: page

    Image {
        x: 20
        y: 20
        source: "images/logo.png"
    }

    Title {
        x: 100
        y: 30
        text: "Tessaly Maker"
        color: "white"
    }

    Label {
        objectName: "version"
        x: 100
        y: 60
        text: "Version %1".arg(app.about.version)
        font.pixelSize: 12
    }

    RowLayout {
        x: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        spacing: 0

        Label {
            objectName: "notice"
            Layout.alignment: Qt.AlignBaseline
            text: "All rights reserved. Copyright \u00a9 %1".arg(app.about.year)
            font.pixelSize: 10
        }
        Item {
            implicitWidth: 12
        }
        Image {
            Layout.alignment: Qt.AlignVCenter
            source: "images/about-quillmoor-icon.png"
        }
        Item {
            implicitWidth: 4
        }
        Label {
            Layout.alignment: Qt.AlignBaseline
            text: "Quillmoor Ltd"
            font.pixelSize: 10
        }
    }
}
