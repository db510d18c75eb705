import QtQuick 2.9
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.2 as Quick
import PlinthUI 2.1

// The page after a run in which something failed, with what the installer made of it.
Item {
    id: page

    signal done()

    Quick.StackView.onStatusChanged: {
        if (Quick.StackView.status === Quick.StackView.Active)
            okButton.forceActiveFocus()
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 16

        Title {
            objectName: "resultTitle"
            Layout.topMargin: 32
            Layout.alignment: Qt.AlignHCenter
            text: "Installation failed"
            color: "white"
        }

        Label {
            objectName: "errorTitle"
            Layout.preferredWidth: 550
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.bold: true
            color: "white"
            text: app.pluginsInstaller.errorTitle
        }

        Label {
            objectName: "errorDescription"
            Layout.preferredWidth: 550
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: app.pluginsInstaller.errorDescription
        }

        Button {
            id: okButton
            objectName: "okButton"
            Layout.preferredWidth: 150
            Layout.alignment: Qt.AlignHCenter
            text: "OK"
            focus: true
            onClicked: page.done()
        }
    }
}
