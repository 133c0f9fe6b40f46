pragma ComponentBehavior: Bound
import QtQuick
import Tonlark.Kit
import Tonlark.Settings

// A chord drawn as a row of small keycaps: Ctrl, Alt, Shift, Super, then the key. For
// accessibility the row is one element named by its keycaps.
Row {
    id: view
    objectName: "shortcutKeycaps"

    // {keyCode, modifiers}, or null for none (then the row is empty).
    property var chord: null

    readonly property var keycaps: ShortcutKeys.keycapTexts(view.chord)
    readonly property color fill: ShortcutKeys.keycapFill(Theme.dark, Theme.increasedContrast, Theme.reduceTransparency)
    readonly property color border: ShortcutKeys.keycapBorder(Theme.dark, Theme.increasedContrast, Theme.reduceTransparency)

    spacing: 3
    Accessible.role: Accessible.StaticText
    Accessible.name: ShortcutKeys.accessibleText(view.chord)

    Repeater {
        model: view.keycaps
        delegate: Item {
            id: keycap
            required property string modelData
            required property int index
            objectName: "keycap" + index
            implicitWidth: Math.max(20, label.implicitWidth + 8)
            implicitHeight: 20
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            Accessible.ignored: true

            KitBox {
                anchors.fill: parent
                cornerRadius: 5
                color: view.fill
                borderColor: view.border
                borderWidth: 0.75
            }
            Text {
                id: label
                objectName: "keycapText"
                anchors.centerIn: parent
                text: keycap.modelData
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Theme.primary
            }
        }
    }
}
