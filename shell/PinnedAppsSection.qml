pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// The applications the user pinned to the panel, each as its application row with details.
ColumnLayout {
    id: section
    objectName: "pinned-apps"

    property QtObject model: null

    readonly property int count: pinned.count

    visible: pinned.count > 0
    spacing: 6

    PinnedAppList {
        id: pinned
        model: section.model
    }

    SectionEyebrow {
        title: qsTr("Pinned")
        count: pinned.count
    }

    Item {
        Layout.fillWidth: true
        implicitHeight: stack.implicitHeight
        TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 13 }
        Column {
            id: stack
            width: parent.width
            Repeater {
                model: pinned
                delegate: Column {
                    id: entry
                    required property int index
                    required property string appID
                    required property string name
                    width: stack.width
                    Rectangle {
                        visible: entry.index > 0
                        x: 12
                        width: entry.width - 24
                        height: 1
                        color: Theme.alpha(Theme.primary, 0.08)
                    }
                    // The settings module's pinned row when it provides one, else the
                    // application row it shows.
                    EmbeddedView {
                        id: embedded
                        x: 12
                        width: entry.width - 24
                        view: "PinnedAppRow"
                        inputs: ({ model: section.model, app: { id: entry.appID, name: entry.name } })
                    }
                    MixerAppRow {
                        visible: !embedded.provided
                        x: 12
                        width: entry.width - 24
                        height: visible ? implicitHeight : 0
                        model: embedded.provided ? null : section.model
                        app: ({ id: entry.appID, name: entry.name })
                        showsDetails: true
                        detailsOnly: false
                    }
                }
            }
        }
    }
}
