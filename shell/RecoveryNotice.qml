pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// The model's current error with the actions that get the user out of it. The host decides
// what each action does; the buttons come from the kind.
Item {
    id: notice
    objectName: "recoveryNotice"

    property string message
    property int kind: 0
    // The buttons for the kind, from the leading edge (MixerPanel.recoveryActions).
    property var actions: []

    signal retry()
    signal chooseShortcutTarget()
    signal dismiss()
    signal diagnostics()
    signal quit()
    signal privacySettings()

    readonly property bool restart: kind === 2
    readonly property color tone: restart ? Theme.danger : Theme.caution

    implicitWidth: column.implicitWidth + 22
    implicitHeight: column.implicitHeight + 22

    KitBox {
        anchors.fill: parent
        cornerRadius: 9
        color: Theme.alpha(notice.tone, 0.12)
        borderColor: Theme.alpha(notice.tone, 0.32)
        borderWidth: 0.75
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 11
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SymbolImage {
                objectName: "noticeIcon"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                symbol: notice.restart ? "xmark.octagon.fill" : "exclamationmark.triangle.fill"
                pointSize: Theme.font(Theme.Callout).pointSize
                color: notice.tone
                Accessible.ignored: true
            }
            Text {
                objectName: "noticeMessage"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                text: notice.message
                textFormat: Text.PlainText
                font: Theme.font(Theme.Caption)
                color: Theme.primary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Flow {
            objectName: "noticeButtons"
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: notice.actions
                StudioSecondaryButton {
                    required property string modelData
                    objectName: "recovery-" + modelData
                    compact: true
                    tintColor: modelData === "quit" ? Theme.danger : null
                    text: modelData === "privacy" ? qsTr("Sound settings")
                        : modelData === "retry" ? qsTr("Retry")
                        : modelData === "quit" ? qsTr("Quit Tonlark")
                        : modelData === "dismiss" ? qsTr("Dismiss")
                        : modelData === "chooseTarget" ? qsTr("Choose target…")
                        : qsTr("Diagnostics")
                    accessibleRole: Accessible.Button
                    Accessible.name: text
                    onClicked: {
                        switch (modelData) {
                        case "privacy": notice.privacySettings(); break
                        case "retry": notice.retry(); break
                        case "quit": notice.quit(); break
                        case "dismiss": notice.dismiss(); break
                        case "chooseTarget": notice.chooseShortcutTarget(); break
                        default: notice.diagnostics(); break
                        }
                    }
                }
            }
        }
    }
}
