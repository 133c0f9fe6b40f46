pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit
import Tonlark.Settings

// The recent-audio history page: the saving switch, the filter, the list of what sounded in the
// last 24 hours (newest first) and the clear button with its confirmation. The filter text and
// the dialog start anew with every page.
Item {
    id: page
    objectName: "audioHistoryView"

    property QtObject history: null
    property bool confirmClear: false
    property alias searchText: list.searchText

    implicitWidth: 720
    implicitHeight: 560

    AudioHistoryList {
        id: list
        objectName: "historyList"
        history: page.history
    }

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: Math.max(440, Math.min(760, page.width - 40))
        height: Math.max(340, page.height - 40)
        spacing: 16

        ColumnLayout {
            spacing: 2
            Text {
                objectName: "pageTitle"
                text: qsTr("Recent audio history")
                font: Theme.font(Theme.Title2, Font.DemiBold)
                color: Theme.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("See which processes made sound over the last 24 hours, even after reopening Tonlark.")
                font: Theme.font(Theme.Callout)
                color: Theme.secondary
                wrapMode: Text.Wrap
            }
        }

        SettingsCard {
            objectName: "savingCard"
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Item {
                    implicitWidth: 28
                    implicitHeight: 28
                    Accessible.ignored: true
                    KitBox {
                        anchors.fill: parent
                        cornerRadius: 7
                        color: Theme.alpha(list.enabled ? Theme.accent : Theme.secondary, 0.12)
                    }
                    SymbolImage {
                        anchors.centerIn: parent
                        symbol: Symbol.name("clock.arrow.circlepath")
                        pointSize: 14
                        color: list.enabled ? Theme.accent : Theme.secondary
                    }
                }
                SettingSwitchRow {
                    objectName: "savingRow"
                    title: qsTr("Save recent history on this computer")
                    caption: qsTr("Local only · No audio recorded · Informational, never starts control.")
                    info: qsTr("Stores up to 100 entries from the last 24 hours locally on this computer (names, process details, and last-heard times). No audio is saved or uploaded. Turning this off clears saved entries.")
                    infoLabel: qsTr("About history privacy")
                    on: list.enabled
                    onSwitched: on => list.setEnabled(on)
                }
            }
        }

        // Nothing recorded: why, and what to do.
        Item {
            objectName: "emptyState"
            visible: !list.hasEntries
            Layout.fillWidth: true
            Layout.fillHeight: true
            TonlarkSurfaceModifier {
                anchors.fill: parent
                elevated: false
                cornerRadius: 13
            }
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 360)
                spacing: 6
                SymbolImage {
                    Layout.alignment: Qt.AlignHCenter
                    symbol: Symbol.name("clock.arrow.circlepath")
                    pointSize: 30
                    color: Theme.secondary
                }
                Text {
                    objectName: "emptyTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: list.enabled ? qsTr("No recent audio") : qsTr("History is off")
                    font: Theme.font(Theme.Title3, Font.DemiBold)
                    color: Theme.primary
                }
                Text {
                    objectName: "emptyDescription"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: list.enabled ? qsTr("Sounds detected from now on will appear here.")
                                       : qsTr("Turn on history above to keep a local log of recent audio.")
                    font: Theme.font(Theme.Callout)
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                }
            }
        }

        RowLayout {
            objectName: "filterRow"
            visible: list.hasEntries
            Layout.fillWidth: true
            spacing: 8
            KitTextField {
                id: field
                objectName: "filterField"
                Layout.fillWidth: true
                implicitHeight: 30
                leftPadding: 28
                rightPadding: clearFilter.visible ? 28 : 10
                text: list.searchText
                onTextEdited: list.searchText = text
                font: Theme.font(Theme.Callout)
                placeholderText: qsTr("Filter by app or process…")
                accessibleName: qsTr("Filter history")
                SymbolImage {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: Symbol.name("magnifyingglass")
                    pointSize: 10
                    color: Theme.secondary
                }
                KitButton {
                    id: clearFilter
                    objectName: "clearFilterButton"
                    visible: list.searchText !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 18
                    implicitHeight: 18
                    focusRadius: 9
                    accessibleName: qsTr("Clear filter")
                    onClicked: list.searchText = ""
                    contentItem: SymbolImage {
                        symbol: Symbol.name("xmark.circle.fill")
                        pointSize: 11
                        color: Theme.tertiary
                    }
                }
            }
            Text {
                objectName: "entryCount"
                text: list.count === 1 ? qsTr("1 entry") : qsTr("%1 entries").arg(list.count)
                font: Theme.font(Theme.Caption)
                color: Theme.secondary
            }
        }

        Item {
            objectName: "entryList"
            visible: list.hasEntries
            Layout.fillWidth: true
            Layout.fillHeight: true
            TonlarkSurfaceModifier {
                anchors.fill: parent
                elevated: true
                cornerRadius: 13
            }
            ListView {
                id: rows
                objectName: "entryRows"
                anchors.fill: parent
                clip: true
                model: list
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: T.ScrollBar {
                    id: bar
                    policy: T.ScrollBar.AlwaysOn
                    visible: rows.contentHeight > rows.height
                    width: 10
                    padding: 2
                    contentItem: KitBox {
                        implicitWidth: 6
                        cornerRadius: -1
                        color: Theme.alpha(Theme.primary, bar.pressed ? 0.45 : 0.28)
                    }
                }
                delegate: HistoryEventRow {
                    required property int index
                    width: rows.width
                    showsDivider: index > 0
                }
            }
        }

        RowLayout {
            objectName: "footer"
            Layout.fillWidth: true
            Text {
                text: qsTr("History is informational; it never starts audio control.")
                font: Theme.font(Theme.Caption)
                color: Theme.secondary
            }
            Item { Layout.fillWidth: true }
            SettingsButton {
                objectName: "clearHistoryButton"
                small: true
                destructive: true
                enabled: list.hasEntries
                text: qsTr("Clear history…")
                onClicked: page.confirmClear = true
            }
        }
    }

    // The clear confirmation, shown while `confirmClear` is set; closing it in any way clears it.
    KitDialog {
        id: confirmation
        objectName: "clearConfirmation"
        parent: page
        visible: page.confirmClear
        preferredWidth: 320
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
        onClosed: page.confirmClear = false
        background: TonlarkSurfaceModifier { elevated: true; cornerRadius: 13 }
        contentItem: ColumnLayout {
            objectName: "clearConfirmationContent"
            spacing: 10
            Text {
                objectName: "confirmationTitle"
                Layout.fillWidth: true
                text: qsTr("Clear recent audio history?")
                font: Theme.font(Theme.Headline)
                color: Theme.primary
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("This removes the locally saved list. New sounds can still appear while saving is enabled.")
                font: Theme.font(Theme.Callout)
                color: Theme.secondary
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
                SettingsButton {
                    objectName: "cancelClearButton"
                    text: qsTr("Cancel")
                    onClicked: page.confirmClear = false
                }
                SettingsButton {
                    objectName: "confirmClearButton"
                    text: qsTr("Clear history")
                    destructive: true
                    onClicked: {
                        list.clear();
                        page.confirmClear = false;
                    }
                }
            }
        }
    }
}
