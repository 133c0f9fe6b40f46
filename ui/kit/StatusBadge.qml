import QtQuick
import Tonlark.Kit

// The small capsule that states a condition in a word or two: an optional leading dot or symbol and
// the text, coloured by `tone` (StatusBadge.Live, Saved, Caution, Peak or Neutral). The text is shown
// as given, on one line, cut short when the badge is given less width than it needs.
Item {
    id: root

    enum Tone { Live, Saved, Caution, Peak, Neutral }

    property string text
    property string icon
    property bool showDot: false
    property int tone: StatusBadge.Neutral

    // A screen reader reads the condition as the text it shows ("Copied", "Live").
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    readonly property real horizontalPadding: 6
    readonly property real verticalPadding: 2
    readonly property real spacing: 4
    readonly property real leadingWidth: badgeStyle.showsDot ? dot.width + spacing
                                         : badgeStyle.showsIcon ? glyph.width + spacing : 0

    implicitWidth: leadingWidth + label.implicitWidth + 2 * horizontalPadding
    implicitHeight: Math.max(label.implicitHeight, badgeStyle.showsIcon ? glyph.height : 0,
                             badgeStyle.showsDot ? dot.height : 0) + 2 * verticalPadding

    StatusBadgeStyle {
        id: badgeStyle
        tone: root.tone
        showDot: root.showDot
        icon: root.icon
        appearance: Theme.appearance
    }

    KitBox {
        objectName: "capsule"
        anchors.fill: parent
        cornerRadius: -1
        color: badgeStyle.fill
    }

    KitBox {
        id: dot
        objectName: "dot"
        visible: badgeStyle.showsDot
        x: root.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 5
        height: 5
        cornerRadius: -1
        color: badgeStyle.toneColor
    }

    SymbolImage {
        id: glyph
        objectName: "icon"
        visible: badgeStyle.showsIcon
        x: root.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        symbol: badgeStyle.showsIcon ? root.icon : ""
        pointSize: 9
        color: badgeStyle.toneColor
    }

    Text {
        id: label
        objectName: "text"
        x: root.horizontalPadding + root.leadingWidth
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, root.width - x - root.horizontalPadding))
        text: root.text
        textFormat: Text.PlainText
        font: Theme.font(Theme.Caption2, Font.Medium)
        color: badgeStyle.toneColor
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
