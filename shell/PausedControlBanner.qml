import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// Shown in place of the application list while control is paused.
Item {
    id: banner
    objectName: "pausedBanner"

    signal resume()

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 24

    TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 13 }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        SymbolImage {
            symbol: "pause.circle.fill"
            pointSize: Theme.font(Theme.Title2).pointSize
            color: Theme.caution
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "bannerTitle"
                Layout.fillWidth: true
                text: qsTr("Control paused")
                font: Theme.font(Theme.Callout, Font.DemiBold)
                color: Theme.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "bannerMessage"
                Layout.fillWidth: true
                text: qsTr("Audio returned to the system. Resume to reconnect controlled apps.")
                font: Theme.font(Theme.Caption)
                color: Theme.secondary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Item { Layout.minimumWidth: 4 }
        StudioPrimaryButton {
            objectName: "resumeButton"
            compact: true
            text: qsTr("Resume")
            accessibleRole: Accessible.Button
            Accessible.name: text
            onClicked: banner.resume()
        }
    }
}
