import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Editors

// What the ducking settings do to the lowered groups during one example burst of speech: the
// speech as a band, the envelope (full level, fade down to the floor, hold, fade back), and a
// legend of the numbers. A picture only: no input.
Item {
    id: root
    objectName: "duckingEnvelope"

    property bool duckingOn: false
    property real attenuation: 0.35
    property real attack: 0.25
    property real hold: 0.6
    property real release: 1.0
    // Ducking is lowering the groups right now.
    property bool active: false

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 20

    Accessible.role: Accessible.Chart
    Accessible.name: qsTr("Ducking envelope preview")
    Accessible.description: canvas.summary

    TonlarkSurfaceModifier { anchors.fill: parent; elevated: false; cornerRadius: 9 }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        DuckingEnvelopeCanvas {
            id: canvas
            objectName: "envelopeCanvas"
            Layout.fillWidth: true
            Layout.preferredHeight: 82
            appearance: Theme.appearance
            on: root.duckingOn
            attenuation: root.attenuation
            attack: root.attack
            hold: root.hold
            release: root.release
            active: root.active
            Accessible.ignored: true
        }

        RowLayout {
            objectName: "legend"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Accessible.ignored: true
            Text {
                objectName: "legendAttack"
                text: canvas.attackText
                font: Theme.font(Theme.Caption2)
                color: Theme.secondary
                Accessible.ignored: true
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "legendFloor"
                text: canvas.floorText
                font: Theme.font(Theme.Caption2)
                color: root.duckingOn ? Theme.accent : Theme.secondary
                Accessible.ignored: true
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "legendHold"
                text: canvas.holdText
                font: Theme.font(Theme.Caption2)
                color: Theme.secondary
                Accessible.ignored: true
            }
        }
    }
}
