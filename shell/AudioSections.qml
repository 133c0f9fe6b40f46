import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit
import Tonlark.Shell

// The panel's standard list: the first-use hint, the pinned applications, then "Playing now",
// "Recently active" and "Waiting for audio"; an empty-state card when nothing is listed. It
// sizes itself to its content between 88 and 410 and scrolls beyond that.
//
// Input (optional): `model`.
Item {
    id: sections
    objectName: "audioSections"

    property QtObject model: null
    // The content's last measured height (90 before the first measurement).
    property real contentHeight: 90

    readonly property bool empty: pinned.count === 0 && playing.count === 0 && recent.count === 0
                                  && waiting.count === 0

    implicitWidth: 396
    implicitHeight: sectionsState.sectionsHeight(contentHeight)

    AudioSectionsState {
        id: sectionsState
        model: sections.model
    }

    Flickable {
        id: flick
        objectName: "sectionsScroll"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: stack.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: T.ScrollBar {
            id: scrollBar
            policy: T.ScrollBar.AsNeeded
            visible: flick.contentHeight > flick.height
            width: 6
            contentItem: KitBox {
                implicitWidth: 4
                cornerRadius: -1
                color: Theme.alpha(Theme.primary, scrollBar.active ? 0.3 : 0.18)
            }
        }

        ColumnLayout {
            id: stack
            width: flick.width
            spacing: 12
            onImplicitHeightChanged: sections.contentHeight = Math.ceil(implicitHeight)
            Component.onCompleted: sections.contentHeight = Math.ceil(implicitHeight)

            // The first-use hint about live volume.
            Item {
                objectName: "liveVolumeHint"
                visible: sectionsState.hintText !== ""
                Layout.fillWidth: true
                implicitHeight: hintLine.implicitHeight + 14
                KitBox {
                    anchors.fill: parent
                    cornerRadius: 9
                    color: Theme.alpha(Theme.accent, 0.11)
                    borderColor: Theme.alpha(Theme.accent, 0.24)
                    borderWidth: 0.75
                }
                RowLayout {
                    id: hintLine
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    anchors.topMargin: 7
                    anchors.bottomMargin: 7
                    spacing: 8
                    SymbolImage {
                        symbol: "sparkles"
                        pointSize: 10
                        color: Theme.accent
                    }
                    Text {
                        objectName: "hintText"
                        Layout.fillWidth: true
                        text: sectionsState.hintText
                        textFormat: Text.PlainText
                        font: Theme.font(Theme.Caption)
                        color: Theme.primary
                        wrapMode: Text.Wrap
                    }
                }
            }

            PinnedAppsSection {
                id: pinned
                Layout.fillWidth: true
                model: sections.model
            }
            SourceSection {
                id: playing
                objectName: "playingSection"
                Layout.fillWidth: true
                title: qsTr("Playing now")
                model: sections.model
                list: SourceRowList.Playing
                recent: false
            }
            SourceSection {
                id: recent
                objectName: "recentSection"
                Layout.fillWidth: true
                title: qsTr("Recently active")
                model: sections.model
                list: SourceRowList.Recent
                recent: true
            }
            SourceSection {
                id: waiting
                objectName: "waitingSection"
                Layout.fillWidth: true
                title: qsTr("Waiting for audio")
                model: sections.model
                list: SourceRowList.Waiting
                recent: false
            }

            // Nothing to list.
            Item {
                objectName: "emptyState"
                visible: sections.empty
                Layout.fillWidth: true
                implicitHeight: emptyColumn.implicitHeight + 44
                TonlarkSurfaceModifier { anchors.fill: parent; elevated: false; cornerRadius: 13 }
                Column {
                    id: emptyColumn
                    anchors.centerIn: parent
                    width: parent.width - 24
                    spacing: 6
                    SymbolImage {
                        anchors.horizontalCenter: parent.horizontalCenter
                        symbol: "waveform"
                        pointSize: 15
                        color: Theme.tertiary
                    }
                    Text {
                        objectName: "emptyText"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: sectionsState.emptyText
                        textFormat: Text.PlainText
                        font: Theme.font(Theme.Callout)
                        color: Theme.secondary
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
