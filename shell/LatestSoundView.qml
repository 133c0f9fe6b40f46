import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// "Player made a sound just now": the application that has just started to sound, for 30 s
// after its onset; clicking it opens the mixer window on that application.
//
// Input (optional): `model`.
KitButton {
    id: line
    objectName: "latestSound"

    property QtObject model: null

    visible: latest.shown
    implicitWidth: latest.shown ? content.implicitWidth + 20 : 0
    implicitHeight: latest.shown ? content.implicitHeight + 10 : 0
    accessibleName: latest.text
    onActivated: latest.open()

    LatestSoundState {
        id: latest
        model: line.model
    }

    KitBox {
        anchors.fill: parent
        cornerRadius: 8
        color: Theme.alpha(Theme.accent, 0.09)
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        spacing: 6
        SymbolImage {
            symbol: "waveform"
            pointSize: 10
            color: Theme.accent
        }
        Text {
            objectName: "latestSoundText"
            Layout.fillWidth: true
            text: latest.text
            textFormat: Text.PlainText
            font: Theme.font(Theme.Caption)
            color: Theme.primary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        SymbolImage {
            symbol: "arrow.up.right"
            pointSize: 9
            color: Theme.tertiary
        }
    }
}
