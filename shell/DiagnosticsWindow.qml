import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tonlark.Kit

// The diagnostics window's frame: the support report of the moment it opened, with Refresh and
// Close. The full diagnostics screen replaces this content when it lands.
Item {
    id: window
    objectName: "diagnosticsWindowFrame"

    required property QtObject model
    required property QtObject navigation
    required property QtObject shell
    property string report: ""

    StudioCanvasBackground { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TextArea {
                objectName: "reportText"
                readOnly: true
                text: window.report
                font.family: "monospace"
                color: Theme.primary
                wrapMode: TextEdit.NoWrap
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Diagnostics report")
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            StudioSecondaryButton {
                objectName: "refreshButton"
                text: qsTr("Refresh")
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: window.report = window.shell.supportReport()
            }
            StudioPrimaryButton {
                objectName: "closeButton"
                text: qsTr("Close")
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: Window.window.close()
            }
        }
    }
}
