import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Settings

// "Play through": the output an application plays through while it is controlled. The saved
// route stays visible and chosen while its device is away ("… · disconnected").
MenuPicker {
    id: picker

    property QtObject model: null
    property string appID

    title: qsTr("Play through")
    currentText: listening.routeText
    entries: listening.routeEntries
    maximumButtonWidth: 200
    onChosen: value => listening.chooseRoute(value)

    readonly property AppListening state: listening

    AppListening {
        id: listening
        model: picker.model
        appID: picker.appID
    }
}
