pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Editors

// A scene's levels at a glance: up to four rows of name, bar and value, a count of the rest and
// a badge when the scene carries an equaliser. Hidden from accessibility: the card describes the
// scene.
Item {
    id: fingerprint
    objectName: "sceneFingerprint"

    // {rows: [{id, name, volume, muted, value}], more, includesEqualizer}
    property var summary: ({ rows: [], more: 0, includesEqualizer: false })
    property bool highlighted: false

    readonly property color trackColor: SceneFingerprintStyle.trackColor(Theme.dark, Theme.increasedContrast,
                                                                        Theme.reduceTransparency)

    implicitWidth: column.implicitWidth + 20
    implicitHeight: column.implicitHeight + 18
    Accessible.ignored: true

    TonlarkSurfaceModifier { anchors.fill: parent; elevated: false; cornerRadius: 8 }

    ColumnLayout {
        id: column
        x: 10
        y: 9
        width: fingerprint.width - 20
        spacing: 6

        Text {
            objectName: "noLevels"
            visible: fingerprint.summary.rows.length === 0
            Layout.fillWidth: true
            text: qsTr("No levels captured yet")
            font: Theme.font(Theme.Caption2)
            color: Theme.tertiary
        }

        Repeater {
            model: fingerprint.summary.rows
            delegate: RowLayout {
                id: row
                required property var modelData
                objectName: "fingerprintRow"
                Layout.fillWidth: true
                spacing: 8

                Text {
                    objectName: "rowName"
                    Layout.preferredWidth: 112
                    text: row.modelData.name
                    textFormat: Text.PlainText
                    font: Theme.font(Theme.Caption, Font.Medium)
                    color: Theme.primary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item {
                    id: bar
                    objectName: "rowBar"
                    Layout.fillWidth: true
                    implicitHeight: 12
                    KitBox {
                        objectName: "rowTrack"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 6
                        cornerRadius: -1
                        color: fingerprint.trackColor
                    }
                    KitBox {
                        objectName: "rowLevel"
                        anchors.verticalCenter: parent.verticalCenter
                        width: SceneFingerprintStyle.levelWidth(row.modelData.volume, row.modelData.muted, bar.width)
                        height: 6
                        cornerRadius: -1
                        color: SceneFingerprintStyle.levelColor(row.modelData.muted, fingerprint.highlighted, Theme.dark,
                                                                Theme.increasedContrast, Theme.reduceTransparency)
                    }
                }
                Text {
                    objectName: "rowValue"
                    Layout.preferredWidth: 38
                    horizontalAlignment: Text.AlignRight
                    text: row.modelData.value
                    textFormat: Text.PlainText
                    font: Theme.font(Theme.Caption2, Font.Medium)
                    color: row.modelData.muted ? Theme.caution : Theme.secondary
                }
            }
        }

        Text {
            objectName: "moreLevels"
            visible: fingerprint.summary.more > 0
            text: qsTr("+%1 more in this mix").arg(fingerprint.summary.more)
            font: Theme.font(Theme.Caption2)
            color: Theme.tertiary
        }

        StatusBadge {
            objectName: "includesEqBadge"
            visible: fingerprint.summary.includesEqualizer
            text: qsTr("Includes EQ")
            icon: "slider.vertical.3"
            tone: StatusBadge.Neutral
        }
    }
}
