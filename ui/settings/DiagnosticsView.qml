import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit
import Tonlark.Settings

// The diagnostics window's content: the support report to review before sharing, nine of its
// values in four tiles, and Refresh, Copy report and Done. It knows nothing of the model: the
// window gives it the report and the two closures (`refresh` returns a new report text, `close`
// closes the window).
Item {
    id: view
    objectName: "diagnosticsView"

    property string report: ""
    property var refresh: null
    property var close: null

    implicitWidth: 580
    implicitHeight: 560

    DiagnosticsReport {
        id: state
        objectName: "diagnosticsReport"
        report: view.report
    }

    function refreshReport() {
        const refresh = view.refresh;
        state.replace(typeof refresh === "function" ? String(refresh()) : "");
    }
    function finish() {
        const close = view.close;
        if (typeof close === "function")
            close();
    }

    // A secondary button with a symbol before its title.
    component SymbolButton: StudioSecondaryButton {
        id: button
        property string symbol
        compact: true
        accessibleRole: Accessible.Button
        Accessible.name: text
        contentItem: Row {
            spacing: 4
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                symbol: button.symbol
                pointSize: 10
                color: button.labelColor
            }
            Text {
                objectName: "label"
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: button.labelColor
            }
        }
    }

    Shortcut {
        objectName: "doneShortcut"
        sequence: "Escape"
        context: Qt.WindowShortcut
        onActivated: view.finish()
    }

    StudioCanvasBackground { anchors.fill: parent }

    ColumnLayout {
        x: 20
        y: 20
        width: Math.max(460, view.width - 40)
        height: Math.max(380, view.height - 40)
        spacing: 14

        DiagnosticsHeader { Layout.fillWidth: true }

        RowLayout {
            objectName: "privacyBadges"
            spacing: 8
            StatusBadge {
                text: qsTr("Local only")
                icon: Symbol.name("lock.shield")
                tone: StatusBadge.Live
            }
            StatusBadge {
                text: qsTr("No app names")
                icon: Symbol.name("eye.slash")
                tone: StatusBadge.Neutral
            }
            StatusBadge {
                text: qsTr("No audio data")
                icon: Symbol.name("waveform.slash")
                tone: StatusBadge.Neutral
            }
        }

        RowLayout {
            objectName: "tiles"
            Layout.fillWidth: true
            spacing: 8
            TelemetryTile {
                objectName: "versionTile"
                label: qsTr("Version")
                value: state.version
                detail: state.osAndArch
            }
            TelemetryTile {
                objectName: "discoveryTile"
                label: qsTr("Discovery")
                value: state.discovery
                detail: state.callbacks
                highlight: state.discoveryOn
            }
            TelemetryTile {
                objectName: "sourcesTile"
                label: qsTr("Sources")
                value: state.sources
                detail: state.controlled
            }
            TelemetryTile {
                objectName: "outputTile"
                label: qsTr("Output")
                value: state.sampleRate
                detail: state.outputs
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TonlarkSurfaceModifier {
                anchors.fill: parent
                elevated: false
                cornerRadius: 13
            }
            Flickable {
                id: reportScroll
                objectName: "reportScroll"
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: reportText.implicitHeight + 28
                boundsBehavior: Flickable.StopAtBounds
                Accessible.role: Accessible.Pane
                Accessible.name: qsTr("Diagnostic report")
                T.ScrollBar.vertical: T.ScrollBar {
                    id: bar
                    policy: T.ScrollBar.AlwaysOn
                    visible: reportScroll.contentHeight > reportScroll.height
                    width: 10
                    padding: 2
                    contentItem: KitBox {
                        implicitWidth: 6
                        cornerRadius: -1
                        color: Theme.alpha(Theme.primary, bar.pressed ? 0.45 : 0.28)
                    }
                }
                TextEdit {
                    id: reportText
                    objectName: "reportText"
                    x: 14
                    y: 14
                    width: reportScroll.width - 28
                    text: state.report
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.family: "monospace"
                    font.pixelSize: Theme.font(Theme.Caption).pixelSize
                    color: Theme.primary
                    selectionColor: Theme.textSelection
                    selectedTextColor: "white"
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("Diagnostic report")
                    // The text takes the keys while it has the focus; Escape still finishes.
                    Keys.onEscapePressed: view.finish()
                }
            }
        }

        RowLayout {
            objectName: "actions"
            Layout.fillWidth: true
            spacing: 8
            SymbolButton {
                objectName: "refreshButton"
                symbol: Symbol.name("arrow.clockwise")
                text: qsTr("Refresh")
                onClicked: view.refreshReport()
            }
            SymbolButton {
                objectName: "copyButton"
                symbol: Symbol.name("doc.on.doc")
                text: qsTr("Copy report")
                onClicked: state.copy()
            }
            StatusBadge {
                objectName: "copyBadge"
                visible: state.copyResult !== ""
                text: state.copyResult
                icon: Symbol.name("checkmark")
                tone: StatusBadge.Live
            }
            Item { Layout.fillWidth: true }
            StudioPrimaryButton {
                objectName: "doneButton"
                compact: true
                text: qsTr("Done")
                accessibleRole: Accessible.Button
                Accessible.name: text
                onClicked: view.finish()
            }
        }
    }
}
