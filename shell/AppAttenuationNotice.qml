import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// One line that says why an application is quieter than its own level; clicking it opens the
// control that lowers it. Takes no space while there is no reason.
//
// Inputs (optional): `model`, `appID`.
KitButton {
    id: notice
    objectName: "attenuationNotice"

    property QtObject model: null
    property string appID

    readonly property string message: attenuation.text

    visible: message !== ""
    implicitWidth: message !== "" ? line.implicitWidth + 16 : 0
    implicitHeight: message !== "" ? line.implicitHeight + 8 : 0
    accessibleName: message
    helpText: message
    onActivated: attenuation.reveal()

    AttenuationState {
        id: attenuation
        model: notice.model
        appID: notice.appID
    }

    KitBox {
        anchors.fill: parent
        cornerRadius: 6
        color: Theme.alpha(Theme.caution, 0.11)
    }

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        spacing: 5
        SymbolImage {
            symbol: "speaker.slash.fill"
            pointSize: 10
            color: Theme.caution
        }
        Text {
            objectName: "attenuationText"
            Layout.fillWidth: true
            Layout.preferredWidth: Math.ceil(implicitWidth)
            Layout.maximumWidth: Math.ceil(implicitWidth)
            text: notice.message
            textFormat: Text.PlainText
            font: Theme.font(Theme.Caption)
            color: Theme.caution
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 4; Layout.preferredWidth: 4 }
        SymbolImage {
            symbol: "chevron.right"
            pointSize: 9
            color: Theme.caution
            opacity: 0.65
        }
    }
}
