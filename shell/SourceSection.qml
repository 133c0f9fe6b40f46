pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// One titled card of source rows ("Playing now", "Recently active", "Waiting for audio"),
// without the pinned applications. Hidden, header included, while it lists nothing.
ColumnLayout {
    id: section

    property string title
    property QtObject model: null
    // A value of SourceRowList.List.
    property int list: SourceRowList.Playing
    property bool recent: false

    readonly property int count: rows.count

    visible: rows.count > 0
    spacing: 6

    SourceRowList {
        id: rows
        model: section.model
        list: section.list
        tracksLastSound: section.recent
    }

    SectionEyebrow {
        objectName: "eyebrow"
        title: section.title
        count: rows.count
    }

    Item {
        Layout.fillWidth: true
        implicitHeight: stack.implicitHeight
        TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 13 }
        Column {
            id: stack
            width: parent.width
            Repeater {
                model: rows
                delegate: Column {
                    id: entry
                    required property int index
                    required property QtObject row
                    required property string rowID
                    required property string name
                    required property var lastSound
                    width: stack.width
                    Rectangle {
                        visible: entry.index > 0
                        x: 12
                        width: entry.width - 24
                        height: 1
                        color: Theme.alpha(Theme.primary, 0.08)
                    }
                    AudioRow {
                        x: 12
                        width: entry.width - 24
                        model: section.model
                        row: entry.row
                        rowID: entry.rowID
                        rowName: entry.name
                        recent: section.recent
                        lastSound: entry.lastSound
                    }
                }
            }
        }
    }
}
