import QtQuick 2.9
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.2 as Quick
import PlinthUI 2.1
import "InstallerUI"

// The installer window: the installations found with a tick each, then the run and its result.
Rectangle {
    id: root

    width: 800
    height: 500
    color: "#303038"

    Component.onCompleted: {
        app.window.resize(width, height)
        app.pluginsInstaller.findIllustrators()
    }

    Quick.StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        anchors.margins: 24
        clip: true

        // The result pages end here; a new selector reads the list as found after the run.
        function resetToIllustrators() {
            pop(null, Quick.StackView.Immediate)
            push(selectorPage, {}, Quick.StackView.Immediate)
        }

        initialItem: selectorPage

        pushEnter: Transition {
            PropertyAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
        }
        pushExit: Transition {
            PropertyAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
        }
        popEnter: Transition {
            PropertyAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
        }
        popExit: Transition {
            PropertyAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
        }
    }

    Component {
        id: selectorPage
        IllustratorsSelector {
            onUpdateRequested: stack.push(beforeInstallPage)
        }
    }

    Component {
        id: beforeInstallPage
        BeforeInstallPage {
            onCancelled: stack.pop()
            onInstalled: stack.push(succeeded ? afterInstallPage : errorInstallPage)
        }
    }

    Component {
        id: afterInstallPage
        AfterInstallPage {
            onDone: stack.resetToIllustrators()
        }
    }

    Component {
        id: errorInstallPage
        ErrorInstallPage {
            onDone: stack.resetToIllustrators()
        }
    }
}
