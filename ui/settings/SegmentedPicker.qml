pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit

// A row of segments, one of which is chosen (`currentIndex`, -1 for none). Choosing a segment
// reports it through `activated`; the owner answers by changing `currentIndex`.
Item {
    id: picker

    property var segments: []
    property int currentIndex: -1
    property string accessibleName
    signal activated(int index)

    implicitWidth: 170
    implicitHeight: 22
    Accessible.role: Accessible.PageTabList
    Accessible.name: picker.accessibleName

    KitBox {
        anchors.fill: parent
        cornerRadius: 6
        color: Theme.alpha(Theme.primary, Theme.dark ? 0.10 : 0.06)
        borderColor: Theme.alpha(Theme.primary, Theme.increasedContrast ? 0.4 : 0.1)
        borderWidth: 1
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2
        Repeater {
            model: picker.segments
            KitButton {
                id: segment
                objectName: "segment-" + index
                required property int index
                required property string modelData
                readonly property bool chosen: picker.currentIndex === index
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                text: modelData
                accessibleRole: Accessible.PageTab
                Accessible.name: text
                accessibleCheckable: true
                accessibleChecked: chosen
                onClicked: picker.activated(index)
                background: KitBox {
                    cornerRadius: 5
                    color: segment.chosen ? (Theme.dark ? Theme.alpha("white", 0.20) : "white") : "transparent"
                    borderColor: segment.chosen ? Theme.alpha(Theme.primary, 0.12) : "transparent"
                    borderWidth: segment.chosen ? 0.5 : 0
                }
                contentItem: Text {
                    text: segment.text
                    font: Theme.font(Theme.Caption, Font.Medium)
                    color: Theme.primary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
        }
    }
}
