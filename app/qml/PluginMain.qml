import QtQuick 2.9
import QtQuick.Layouts 1.3
import PlinthUI 2.1
import PlinthUI.Composite 2.1

// The label page: the artwork's size, the cone, and the plug-in's answer.
Item {
    id: page

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 16
            rowSpacing: 32

            Label {
                Layout.preferredWidth: 200
                Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                text: "Artwork Dimensions"
                color: "white"
                font.bold: true
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 16

                RowLayout {
                    Label {
                        Layout.fillWidth: true
                        text: "Width"
                    }
                    Label {
                        objectName: "widthValue"
                        Layout.preferredWidth: 50
                        horizontalAlignment: Text.AlignRight
                        text: "%1".arg(app.labelWidth * app.unitScale)
                    }
                    Label {
                        objectName: "widthUnit"
                        text: app.unitName
                    }
                }

                RowLayout {
                    Label {
                        Layout.fillWidth: true
                        text: "Height"
                    }
                    Label {
                        objectName: "heightValue"
                        Layout.preferredWidth: 50
                        horizontalAlignment: Text.AlignRight
                        text: "%1".arg(app.labelHeight * app.unitScale)
                    }
                    Label {
                        objectName: "heightUnit"
                        text: app.unitName
                    }
                }
            }

            ColumnLayout {
                Layout.preferredWidth: 200
                Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                spacing: 16

                Label {
                    text: "Label Parameters"
                    color: "white"
                    font.bold: true
                }

                // A named cup size fills both diameters in; typing a diameter shows which cup
                // the pair is, or "Custom". It sits under the title, beside the diameters, so
                // that the page keeps its height.
                ComboBox {
                    objectName: "cup"
                    Layout.preferredWidth: 184
                    model: app.cups.names
                    displayText: "Cup: " + currentText
                    syncSource: app.cups
                    syncProperty: "current"
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 16

                LabelNumericField {
                    objectName: "topDiameter"
                    Layout.fillWidth: true
                    title: "Top diameter"
                    syncSource: app
                    syncProperty: "diameterTop"
                    syncValueScale: app.unitScale
                    units: app.unitName
                    from: 0
                    to: 10000
                    precision: 3
                    step: 0.1
                }

                LabelNumericField {
                    objectName: "bottomDiameter"
                    Layout.fillWidth: true
                    title: "Bottom diameter"
                    syncSource: app
                    syncProperty: "diameterBottom"
                    syncValueScale: app.unitScale
                    units: app.unitName
                    from: 0
                    to: 10000
                    precision: 3
                    step: 0.1
                }

                RowLayout {
                    Label {
                        Layout.fillWidth: true
                        text: "Fit label width to"
                    }
                    ComboBox {
                        objectName: "alignment"
                        Layout.preferredWidth: 150
                        model: ["Cone Top", "Cone Center", "Cone Bottom"]
                        syncSource: app
                        syncProperty: "alignment"
                    }
                }
            }

            Label {
                objectName: "statusCaption"
                Layout.preferredWidth: 200
                Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                text: app.error === "" ? "Status" : "Error"
                color: app.error === "" ? "white" : "#ed1d24"
                font.bold: true
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 16

                RowLayout {
                    objectName: "labelTypeRow"
                    visible: app.error === ""
                    Label {
                        Layout.fillWidth: true
                        text: "Label type"
                    }
                    Label {
                        objectName: "labelType"
                        text: app.flat ? "Cylindrical" : "Conical"
                    }
                }

                RowLayout {
                    objectName: "overlapRow"
                    visible: app.error === ""
                    Label {
                        Layout.fillWidth: true
                        text: "Overlapping label"
                    }
                    Label {
                        objectName: "overlaps"
                        text: app.overlaps ? "YES" : "NO"
                    }
                }

                RowLayout {
                    objectName: "circumferenceRow"
                    visible: app.error === ""
                    Label {
                        Layout.fillWidth: true
                        text: "Label width to fully wrap the cone"
                    }
                    Label {
                        objectName: "circumference"
                        Layout.preferredWidth: 50
                        horizontalAlignment: Text.AlignRight
                        text: "%1".arg(app.circumference * app.unitScale)
                    }
                    Label {
                        text: app.unitName
                    }
                }

                // The sector to cut, worked out by the application from the figures above:
                // four compact rows of two figures each.
                GridLayout {
                    id: sector
                    objectName: "sectorRows"
                    property var d: app.dimensions
                    readonly property color overlapColor: d.overlap > 0 ? "#faca43" : Theme.text
                    function length(points) {
                        return "%1 %2".arg(Number(points * app.unitScale).toFixed(2))
                                      .arg(app.unitName)
                    }
                    Layout.fillWidth: true
                    visible: app.error === "" && d.chord !== undefined
                    columns: 4
                    columnSpacing: 8
                    rowSpacing: 4

                    // One cell of the grid: small, and cut short rather than widening the window.
                    component Cell: Label {
                        Layout.minimumWidth: 0
                        elide: Text.ElideRight
                        font.pixelSize: 11
                    }

                    Cell { text: "Outer radius" }
                    Cell {
                        objectName: "outerRadius"
                        text: sector.d.flat ? "\u2014" : sector.length(sector.d.outerRadius)
                    }
                    Cell { text: "Inner radius" }
                    Cell {
                        objectName: "innerRadius"
                        text: sector.d.flat ? "\u2014" : sector.length(sector.d.innerRadius)
                    }
                    Cell { text: "Angle" }
                    Cell {
                        objectName: "angle"
                        text: sector.d.flat ? "\u2014" : "%1\u00b0".arg(Number(sector.d.angle).toFixed(2))
                    }
                    Cell { text: "Chord" }
                    Cell {
                        objectName: "chord"
                        text: sector.length(sector.d.chord)
                    }
                    Cell { text: "Slant height" }
                    Cell {
                        objectName: "slantHeight"
                        text: sector.length(sector.d.slantHeight)
                    }
                    Cell { text: "Vertical height" }
                    Cell {
                        objectName: "verticalHeight"
                        text: sector.length(sector.d.verticalHeight)
                    }
                    Cell { text: "Bounding box" }
                    Cell {
                        objectName: "boundingBox"
                        text: "%1 \u00d7 %2".arg(Number(sector.d.boxWidth * app.unitScale).toFixed(2))
                                             .arg(sector.length(sector.d.boxHeight))
                    }
                    Cell {
                        text: "Overlap"
                        color: sector.overlapColor
                    }
                    Cell {
                        objectName: "overlapLength"
                        text: sector.d.overlap > 0 ? sector.length(sector.d.overlap) : "none"
                        color: sector.overlapColor
                    }
                }

                Label {
                    objectName: "errorText"
                    Layout.fillWidth: true
                    visible: app.error !== ""
                    text: app.error
                    wrapMode: Text.Wrap
                    color: "#ed1d24"
                    linkColor: "#ed1d24"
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

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Banner {
                objectName: "banner"
                Layout.fillWidth: true
                Layout.preferredHeight: 32
            }

            Button {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: app.quit()
            }

            Button {
                objectName: "commitButton"
                Layout.preferredWidth: 100
                text: "Commit"
                onClicked: {
                    if (app.commit())
                        app.quit()
                }
            }
        }
    }
}
