import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Settings

// The manual update check: the checker's state in one line and one button, which checks, or
// opens the download once a newer version is known.
RowLayout {
    id: row

    property QtObject model: null

    UpdateCheck {
        id: check
        objectName: "updateCheck"
        model: row.model
    }

    Text {
        objectName: "updateStatusText"
        Layout.fillWidth: true
        text: check.statusText
        textFormat: Text.PlainText
        font: Theme.font(Theme.Caption, check.emphasized ? Font.Medium : -1)
        color: check.accent ? Theme.accent : Theme.secondary
        wrapMode: Text.Wrap
    }
    StudioPrimaryButton {
        objectName: "downloadButton"
        visible: check.downloadAvailable
        compact: true
        text: check.buttonTitle
        accessibleRole: Accessible.Button
        Accessible.name: text
        onClicked: check.press()
    }
    SettingsButton {
        objectName: "checkButton"
        visible: !check.downloadAvailable
        small: true
        enabled: !check.checking
        text: check.buttonTitle
        onClicked: check.press()
    }
}
