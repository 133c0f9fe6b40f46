import QtQuick
import Qt.labs.platform as Platform
import Tonlark.Kit
import Tonlark.Shell

// The timed-mute items ("End timed mute" while one is listed, "Mute for 15 minutes", "Mute for
// 1 hour") of one application or group, put into the host's platform `menu` from position
// `at` on: declare it beside the menu's own items.
//
// Inputs: `menu`, `at`, and the target: `mixerModel` (the AppModel) with `appID`, or `groupID`.
Instantiator {
    id: actions

    property QtObject menu: null
    property int at: 0
    property QtObject mixerModel: null
    property string appID
    property string groupID

    readonly property TimedMuteTarget target: TimedMuteTarget {
        model: actions.mixerModel
        appID: actions.appID
        groupID: actions.groupID
    }

    model: [
        { name: "endTimedMuteItem", text: qsTr("End timed mute"), symbol: Symbol.name("speaker.wave.2"), seconds: -1 },
        { name: "mute15Item", text: qsTr("Mute for 15 minutes"), symbol: Symbol.name("timer"), seconds: 900 },
        { name: "mute60Item", text: qsTr("Mute for 1 hour"), symbol: Symbol.name("clock"), seconds: 3600 }
    ]
    delegate: Platform.MenuItem {
        required property var modelData
        objectName: modelData.name
        visible: modelData.seconds > 0 || actions.target.hasTimedMute
        text: modelData.text
        icon.source: Symbol.source(modelData.symbol, Theme.secondary)
        onTriggered: modelData.seconds > 0 ? actions.target.mute(modelData.seconds) : actions.target.end()
    }
    onObjectAdded: (index, object) => {
        if (actions.menu)
            actions.menu.insertItem(actions.at + index, object)
    }
    onObjectRemoved: (index, object) => {
        if (actions.menu)
            actions.menu.removeItem(object)
    }
}
