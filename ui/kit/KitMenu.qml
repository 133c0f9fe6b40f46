import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A pop-up menu in the kit's style; put KitMenuItem and KitMenuSeparator in it. It is as wide as its
// widest entry (at least `minimumWidth`), stays `margins` inside its window (scrolling when taller),
// takes the keyboard focus when it opens and closes with its host.
T.Menu {
    id: menu

    property real minimumWidth: 180
    property real widestEntry: 0
    readonly property var hostWindow: parent ? parent.Window.window : null

    function measureEntries() {
        let widest = 0
        for (let i = 0; i < menu.count; ++i) {
            const entry = menu.itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        menu.widestEntry = widest
    }

    margins: 8
    padding: 4
    focus: true
    implicitWidth: Math.max(minimumWidth, widestEntry) + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    onAboutToShow: measureEntries()
    onCountChanged: measureEntries()
    Component.onCompleted: measureEntries()

    background: TonlarkSurfaceModifier { elevated: true; cornerRadius: 8 }
    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        currentIndex: menu.currentIndex
        interactive: contentHeight > height + 1
        clip: interactive
        boundsBehavior: Flickable.StopAtBounds
    }

    Connections {
        target: menu.hostWindow
        ignoreUnknownSignals: true
        function onVisibleChanged() {
            if (menu.hostWindow && !menu.hostWindow.visible)
                menu.close()
        }
    }
}
