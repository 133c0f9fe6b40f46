import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// One entry of the history: what sounded, its process detail and how long ago it was last heard.
// Used as the list's delegate (the roles of AudioHistoryList).
Item {
    id: row

    required property string entryId
    required property string name
    required property string detail
    required property string age
    required property string when
    property bool showsDivider: false

    objectName: "historyRow-" + entryId
    implicitHeight: content.implicitHeight + 18

    Rectangle {
        visible: row.showsDivider
        x: 12
        width: row.width - 24
        height: 1
        color: Theme.alpha(Theme.primary, 0.08)
    }

    RowLayout {
        id: content
        x: 12
        y: 9
        width: row.width - 24
        spacing: 10

        Item {
            implicitWidth: 26
            implicitHeight: 26
            Accessible.ignored: true
            KitBox {
                anchors.fill: parent
                cornerRadius: 6
                color: Theme.alpha(Theme.accent, 0.11)
            }
            SymbolImage {
                anchors.centerIn: parent
                symbol: Symbol.name("waveform")
                pointSize: 11
                color: Theme.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                TextEdit {
                    objectName: "entryName"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 40
                    text: row.name
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    font: Theme.font(Theme.Callout, Font.DemiBold)
                    color: Theme.primary
                    selectionColor: Theme.alpha(Theme.accent, 0.35)
                    clip: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item { Layout.minimumWidth: 12 }
                Text {
                    id: ageText
                    objectName: "entryAge"
                    text: row.age
                    font: Theme.font(Theme.Caption)
                    color: Theme.secondary
                    HoverHandler { id: ageHover }
                    HoverToolTip {
                        target: ageHover.parent
                        shown: ageHover.hovered
                        text: row.when
                    }
                }
            }
            TextEdit {
                objectName: "entryDetail"
                Layout.fillWidth: true
                text: row.detail
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                font: Theme.font(Theme.Caption)
                color: Theme.secondary
                selectionColor: Theme.alpha(Theme.accent, 0.35)
                wrapMode: TextEdit.NoWrap
                clip: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
