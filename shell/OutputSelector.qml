pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Qt.labs.platform as Platform
import Tonlark.Kit
import Tonlark.Shell

// The card that shows where the system plays sound and switches it: the device's symbol, a
// picker of the outputs (a menu of its own, which may reach past the panel), and shortcuts into
// the mixer window's output settings.
Item {
    id: selector
    objectName: "outputSelector"

    required property QtObject model
    // True in the mixer window's header bar: less vertical padding.
    property bool compact: false

    readonly property OutputChoices choices: outputChoices
    readonly property real verticalPadding: compact ? 7 : 9

    implicitWidth: column.implicitWidth + 20
    implicitHeight: column.implicitHeight + 2 * verticalPadding

    OutputChoices {
        id: outputChoices
        objectName: "outputChoices"
        model: selector.model
    }

    TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 12 }

    component IconButton: KitButton {
        id: iconButton
        property string symbol
        implicitWidth: 24
        implicitHeight: 24
        KitBox {
            anchors.fill: parent
            cornerRadius: 6
            color: Theme.alpha(Theme.primary, iconButton.hovered ? 0.09 : 0)
        }
        SymbolImage {
            anchors.centerIn: parent
            symbol: iconButton.symbol
            pointSize: 12
            color: Theme.secondary
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: selector.verticalPadding
        anchors.bottomMargin: selector.verticalPadding
        spacing: 9

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Item {
                implicitWidth: 26
                implicitHeight: 26
                Accessible.ignored: true
                KitBox {
                    anchors.fill: parent
                    cornerRadius: 7
                    color: Theme.alpha(Theme.accent, 0.13)
                }
                SymbolImage {
                    objectName: "outputSymbol"
                    anchors.centerIn: parent
                    symbol: outputChoices.currentSymbol
                    pointSize: 13
                    color: Theme.accent
                }
            }

            KitButton {
                id: picker
                objectName: "outputPicker"
                Layout.fillWidth: true
                implicitHeight: 24
                accessibleName: qsTr("System audio output")
                accessibleRole: Accessible.ComboBox
                Accessible.description: qsTr("Output")
                onActivated: selector.openMenu()
                KitBox {
                    anchors.fill: parent
                    cornerRadius: 6
                    color: Theme.alpha(Theme.primary, picker.hovered ? 0.06 : 0)
                }
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        objectName: "outputName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, picker.width - 28)
                        text: outputChoices.currentName
                        textFormat: Text.PlainText
                        font: Theme.font(Theme.Body, Font.Medium)
                        color: Theme.primary
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "chevron.up.chevron.down"
                        pointSize: 9
                        color: Theme.secondary
                    }
                }
            }

            RowLayout {
                spacing: 2
                IconButton {
                    objectName: "appsByOutputButton"
                    symbol: "point.3.connected.trianglepath.dotted"
                    accessibleName: qsTr("Apps by output")
                    helpText: qsTr("Apps by output")
                    onActivated: outputChoices.showOutputSettings(true)
                }
                IconButton {
                    objectName: "outputSettingsButton"
                    symbol: "slider.horizontal.3"
                    accessibleName: qsTr("Output settings")
                    helpText: qsTr("Output settings")
                    onActivated: outputChoices.showOutputSettings(false)
                }
            }
        }

        // While the software master is on: its fader line, from the settings screens.
        Rectangle {
            objectName: "masterDivider"
            visible: outputChoices.masterEnabled
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.alpha(Theme.primary, 0.1)
        }
        EmbeddedView {
            objectName: "masterLine"
            active: outputChoices.masterEnabled
            visible: outputChoices.masterEnabled
            Layout.fillWidth: true
            view: "MasterVolumeSlider"
            inputs: ({ model: selector.model })
        }
    }

    // The picker's menu, made on first use: a platform menu needs the widgets' application
    // object, which only the program and the tests that open menus make.
    property Platform.Menu menu: null

    function openMenu() {
        if (!menu)
            menu = menuComponent.createObject(selector)
        menu.open(picker)
    }

    Component {
        id: menuComponent
        Platform.Menu {
            id: outputMenu
            objectName: "outputMenu"
            Instantiator {
                model: outputChoices.items
                delegate: Platform.MenuItem {
                    required property var modelData
                    objectName: modelData.placeholder ? "outputPlaceholder" : "output-" + modelData.text
                    text: modelData.text
                    // Only the current output carries a mark.
                    checkable: modelData.current
                    checked: modelData.current
                    enabled: !modelData.placeholder
                    // The id is read when chosen: the current outputs decide, not a copy.
                    onTriggered: outputChoices.selectOutput(modelData.id)
                }
                onObjectAdded: (index, object) => outputMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => outputMenu.removeItem(object)
            }
        }
    }
}
