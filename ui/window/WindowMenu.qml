import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A pop-up menu in the window's style; put WindowMenuItem and WindowMenuSeparator in it.
T.Menu {
    id: menu

    padding: 4
    implicitWidth: 236
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    background: TonlarkSurfaceModifier { elevated: true; cornerRadius: 8 }
    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: false
    }
}
