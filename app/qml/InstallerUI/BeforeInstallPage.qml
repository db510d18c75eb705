import QtQuick 2.9
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.2 as Quick
import PlinthUI 2.1

// The confirmation before the run.
Item {
    id: page

    signal cancelled()
    signal installed(bool succeeded)

    Quick.StackView.onStatusChanged: {
        if (Quick.StackView.status === Quick.StackView.Active)
            continueButton.forceActiveFocus()
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 16

        Title {
            objectName: "beforeTitle"
            Layout.topMargin: 32
            Layout.alignment: Qt.AlignHCenter
            text: "Before we start"
            color: "white"
        }

        Label {
            objectName: "beforeText"
            Layout.preferredWidth: 550
            Layout.alignment: Qt.AlignHCenter
            wrapMode: Text.WordWrap
            text: "<p>Tessaly Installer is about to install Adobe Illustrator plugins.</p><br/><p>You may be prompted to give administrative privileges to Tessaly Installer to perform this operation. Please do so as otherwise the plugins will not be installed.</p>"
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8

            Button {
                id: continueButton
                objectName: "continueButton"
                Layout.preferredWidth: 150
                text: "Continue"
                focus: true
                // Blocks the window until the elevated copy has ended.
                onClicked: page.installed(app.pluginsInstaller.install())
            }

            Button {
                objectName: "cancelButton"
                Layout.preferredWidth: 75
                text: "Cancel"
                onClicked: page.cancelled()
            }
        }
    }
}
