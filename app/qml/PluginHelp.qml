import QtQuick 2.9
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.2 as Quick
import PlinthUI 2.1
import PlinthUI.Composite 2.1

// The help page.
Quick.ScrollView {
    id: view

    readonly property var paragraphs: [
        "<p>Tessaly plugin transforms artwork so it can be applied to a conical surface without distortion.</p>",
        "<p>It does so by computing envelope distortion, so no plugin-specific information is added to the project and it can be later opened even without Tessaly plugin.</p>",
        "<p>To use the plugin, select the artwork you want to distort, open the plugin and enter the top and bottom cone diameters. Check the preview of distorted artwork and click OK to commit the changes.</p>",
        "<p>More help is available <a href=\"https://%1/support/tessaly-help/\">here</a>.</p>"
            .arg(Qt.application.domain)
    ]

    clip: true
    contentWidth: availableWidth
    Quick.ScrollBar.horizontal.policy: Quick.ScrollBar.AlwaysOff

    Column {
        width: view.availableWidth
        topPadding: 16

        Repeater {
            model: view.paragraphs

            Label {
                objectName: "paragraph" + index
                x: 16
                width: parent.width - 32
                bottomPadding: 8
                wrapMode: Text.WordWrap
                // Qt's light rich text: unlike full rich text it draws links in linkColor.
                textFormat: Text.StyledText
                font.pixelSize: 12
                linkColor: "#faca43"
                text: modelData
                onLinkActivated: Qt.openUrlExternally(link)

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor
                                                           : Qt.ArrowCursor
                }
            }
        }
    }
}
