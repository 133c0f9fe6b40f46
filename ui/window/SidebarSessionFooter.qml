import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Window

// The sidebar's foot: whether discovery is on, off or control is paused.
Item {
    id: footer
    objectName: "sidebarFooter"

    required property MixerWorkspaceState state
    property color primaryText: Theme.primary
    property color secondaryText: Theme.secondary

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 16

    TonlarkSurfaceModifier { anchors.fill: parent; elevated: false; cornerRadius: 9 }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 8
        KitBox {
            objectName: "footerDot"
            implicitWidth: 7
            implicitHeight: 7
            cornerRadius: -1
            color: footer.state.footerStatus === MixerWorkspaceState.ControlPaused ? Theme.caution
                 : footer.state.footerStatus === MixerWorkspaceState.DiscoveryActive ? Theme.accent
                 : Theme.alpha(Theme.secondary, 0.45)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                objectName: "footerTitle"
                Layout.fillWidth: true
                text: footer.state.footerTitle
                font: Theme.font(Theme.Caption, Font.DemiBold)
                color: footer.primaryText
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "footerDetail"
                Layout.fillWidth: true
                text: footer.state.footerDetail
                font: Theme.font(Theme.Caption2)
                color: footer.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
