import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Window

// One application in the live mixer and in a group section: the application row on a hover
// row that shows the selection (the application open in the inspector) with an accent bar.
Item {
    id: root
    objectName: "appRow:" + appId

    required property QtObject model
    required property string appId
    required property string appName
    property bool selected: false

    implicitWidth: hover.implicitWidth + 8
    implicitHeight: hover.implicitHeight + 8

    HoverRow {
        id: hover
        anchors.fill: parent
        anchors.margins: 4
        cornerRadius: 9
        isSelected: root.selected
        showsAccentBar: true
        leftPadding: 12
        rightPadding: 12
        topPadding: 0
        bottomPadding: 0

        contentItem: MixerAppRow {
            objectName: "workspaceMixerAppRow"
            model: root.model
            app: ({ id: root.appId, name: root.appName })
            showsDetails: false
            detailsOnly: false
        }
    }
}
