import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit

// The frame of a settings page: a vertically scrolling column (18 apart, at most 760 wide, kept to
// the leading edge, inset 20) that starts with the page's title and subtitle. Children go below
// the header; give them Layout.fillWidth.
Flickable {
    id: page

    property string title
    property string subtitle
    default property alias content: column.data

    readonly property real columnWidth: Math.max(0, Math.min(760, width - 40))

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 40
    boundsBehavior: Flickable.StopAtBounds
    implicitWidth: 720
    implicitHeight: Math.min(640, contentHeight)

    T.ScrollBar.vertical: T.ScrollBar {
        id: bar
        objectName: "scrollBar"
        policy: T.ScrollBar.AlwaysOn
        visible: page.contentHeight > page.height
        width: 10
        padding: 2
        contentItem: KitBox {
            implicitWidth: 6
            cornerRadius: -1
            color: Theme.alpha(Theme.primary, bar.pressed ? 0.45 : 0.28)
        }
    }

    ColumnLayout {
        id: column
        objectName: "pageColumn"
        x: 20
        y: 20
        width: page.columnWidth
        spacing: 18

        ColumnLayout {
            objectName: "pageHeader"
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "pageTitle"
                text: page.title
                font: Theme.font(Theme.Title2, Font.DemiBold)
                color: Theme.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "pageSubtitle"
                Layout.fillWidth: true
                text: page.subtitle
                font: Theme.font(Theme.Callout)
                color: Theme.secondary
                wrapMode: Text.Wrap
            }
        }
    }
}
