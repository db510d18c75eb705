import QtQuick 2.9
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.2 as Quick
import PlinthUI 2.1

// The page after a run in which every operation succeeded.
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
            text: "Plugins installation updated"
            color: "white"
        }

        Label {
            objectName: "resultText"
            Layout.preferredWidth: 500
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "<p>Tessaly Installer has successfully configured the plugins for Adobe Illustrators you selected.<br/><br/>Now you can run Illustrator and use the plugin from the menu:<br/><b>Objects \u2192 Plinth \u2192 Tessaly...</b></p>"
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
