pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit
import Tonlark.Window

// The window's left column: the product title, the sections in two groups with the controlled
// count or an indicator dot, and the discovery state at its foot.
Rectangle {
    id: sidebar
    objectName: "workspaceSidebar"

    required property MixerWorkspaceState state

    readonly property color primaryText: Theme.dark ? Qt.rgba(1, 1, 1, 0.92) : Qt.rgba(0, 0, 0, 0.86)
    readonly property color secondaryText: Theme.dark ? Qt.rgba(1, 1, 1, 0.56) : Qt.rgba(0, 0, 0, 0.48)

    color: Theme.dark ? Qt.rgba(0.072, 0.083, 0.091, 1) : Qt.rgba(0.924, 0.940, 0.948, 1)

    // One section row: symbol, title, and the count badge or the indicator dot.
    component SectionRow: KitButton {
        id: row
        required property int section
        required property string symbol
        required property string title
        property int count: 0
        property bool dot: false
        readonly property bool selected: sidebar.state.section === section

        objectName: "sectionRow" + section
        Layout.fillWidth: true
        focusRadius: 8
        leftPadding: 9
        rightPadding: 9
        topPadding: 7
        bottomPadding: 7
        accessibleName: title
        accessibleRole: Accessible.PageTab
        Accessible.selectable: true
        Accessible.selected: selected
        onClicked: sidebar.state.selectSection(row.section)

        background: TonlarkHoverRowModifier {
            objectName: "hoverRowBackground"
            cornerRadius: 8
            isSelected: row.selected
            showsAccentBar: false
            isHovered: row.hovered
            mirrored: row.mirrored
        }

        contentItem: RowLayout {
            spacing: 8
            Item {
                implicitWidth: 18
                implicitHeight: glyph.height
                SymbolImage {
                    id: glyph
                    anchors.centerIn: parent
                    symbol: row.symbol
                    pointSize: 13
                    color: row.selected ? Theme.accent : sidebar.secondaryText
                }
            }
            Text {
                objectName: "sectionTitle"
                Layout.fillWidth: true
                text: row.title
                font: Theme.font(Theme.Callout, row.selected ? Font.DemiBold : Font.Normal)
                color: sidebar.primaryText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item {
                objectName: "countBadge"
                visible: row.count >= 1
                Layout.leftMargin: 4
                implicitWidth: countText.implicitWidth + 12
                implicitHeight: countText.implicitHeight + 2
                KitBox {
                    anchors.fill: parent
                    cornerRadius: -1
                    color: Theme.alpha(Theme.accent, Theme.dark ? 0.22 : 0.14)
                }
                Text {
                    id: countText
                    objectName: "countText"
                    anchors.centerIn: parent
                    text: String(row.count)
                    font: Theme.font(Theme.Caption2, Font.DemiBold)
                    color: Theme.accent
                }
            }
            KitBox {
                objectName: "indicatorDot"
                visible: row.count < 1 && row.dot
                Layout.leftMargin: 4
                implicitWidth: 6
                implicitHeight: 6
                cornerRadius: -1
                color: Theme.accent
            }
        }
    }

    component GroupTitle: Text {
        font: Theme.font(Theme.Caption2, Font.DemiBold)
        color: sidebar.secondaryText
        leftPadding: 8
        rightPadding: 8
        bottomPadding: 2
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "sidebarHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 14
            Layout.bottomMargin: 10
            spacing: 9
            TonlarkLogoMark { size: 24 }
            ColumnLayout {
                spacing: 0
                Text {
                    text: qsTr("Tonlark")
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: sidebar.primaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    text: qsTr("Audio Mixer")
                    font: Theme.font(Theme.Caption2)
                    color: sidebar.secondaryText
                }
            }
            Item { Layout.fillWidth: true }
        }

        Divider {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: groups.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: WindowScrollBar {}

            ColumnLayout {
                id: groups
                x: 10
                y: 12
                width: scroller.width - 20
                spacing: 14

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    GroupTitle { text: qsTr("Workspace") }
                    SectionRow {
                        section: MixerWorkspaceState.Mixer
                        symbol: "slider.horizontal.3"
                        title: qsTr("Mixer")
                        count: sidebar.state.controlledCount
                    }
                    SectionRow {
                        section: MixerWorkspaceState.Scenes
                        symbol: "square.stack"
                        title: qsTr("Scenes")
                        dot: sidebar.state.scenesIndicator
                    }
                    SectionRow {
                        section: MixerWorkspaceState.Automation
                        symbol: "waveform.badge.mic"
                        title: qsTr("Automation")
                        dot: sidebar.state.automationIndicator
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    GroupTitle { text: qsTr("Utilities") }
                    SectionRow {
                        section: MixerWorkspaceState.History
                        symbol: "clock.arrow.circlepath"
                        title: qsTr("History")
                        dot: sidebar.state.historyIndicator
                    }
                    SectionRow {
                        section: MixerWorkspaceState.Settings
                        symbol: "gearshape"
                        title: qsTr("Settings")
                    }
                }
            }
        }

        Divider { Layout.fillWidth: true }

        SidebarSessionFooter {
            Layout.fillWidth: true
            Layout.margins: 10
            state: sidebar.state
            primaryText: sidebar.primaryText
            secondaryText: sidebar.secondaryText
        }
    }
}
