import QtQuick 2.9
import QtQuick.Layouts 1.3
import PlinthUI 2.1

// The update notice of the label page. Once shown it stays for the life of the page.
Item {
    id: banner

    property string bannerText: ""
    property string bannerLink: ""

    function evaluate() {
        if (bannerText !== "")
            return
        // Loosely: the store hands a boolean back as 0 or 1, or as the text of either.
        if (app.settings.get("UpdateChecker/CheckForUpdates", true) == false)
            return
        if (app.updates && app.updates.status === "free") {
            bannerLink = app.updates.urlUpdate
            bannerText = "FREE UPDATE AVAILABLE"
        }
    }

    Component.onCompleted: {
        evaluate()
        // Absent from builds without the update checker.
        if (app.updates)
            app.updates.statusChanged.connect(evaluate)
    }
    Component.onDestruction: {
        if (app.updates)
            app.updates.statusChanged.disconnect(evaluate)
    }

    Label {
        objectName: "bannerLabel"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        visible: banner.bannerText !== ""
        text: banner.bannerText
        color: "#faca43"
        font.underline: true
        verticalAlignment: Text.AlignVCenter

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: Qt.openUrlExternally(banner.bannerLink)
        }
    }
}
