pragma ComponentBehavior: Bound
import QtQuick
import Tonlark.Kit
import Tonlark.Editors

// The interactive three-band equaliser curve. Each band has a handle: dragging it vertically (a
// plain click counts) asks for a new gain, quantised to 0.5 dB; a double click resets that band
// to 0 dB. The curve shows only the gains it is given: an edit shows once it is stored and comes
// back.
//
// Hosted with a model and an application (`{ model: appModel, appID: id }`) it shows and stores
// that application's equaliser in the workspace. Otherwise bind `low`, `mid` and `high` and store
// what `edited` reports; with `editable` false a drag only highlights its band.
// The curve is hidden from assistive technologies: the card's band rows are the accessible way in.
Item {
    id: root
    objectName: "equalizerCurve"

    property QtObject model: null
    property string appID: ""
    property real low: 0
    property real mid: 0
    property real high: 0
    property bool editable: true

    signal edited(real low, real mid, real high)

    readonly property alias activeBand: canvas.activeBand

    implicitWidth: 260
    implicitHeight: 92
    Accessible.ignored: true

    EqualizerBinding {
        id: binding
        model: root.model
        appID: root.appID
    }

    function apply(gains) {
        if (!root.editable)
            return
        if (binding.bound)
            binding.store(gains[0], gains[1], gains[2])
        root.edited(gains[0], gains[1], gains[2])
    }

    EqualizerCurveCanvas {
        id: canvas
        objectName: "curveCanvas"
        anchors.fill: parent
        appearance: Theme.appearance
        low: binding.bound ? binding.low : root.low
        mid: binding.bound ? binding.mid : root.mid
        high: binding.bound ? binding.high : root.high
    }

    Repeater {
        model: 3
        delegate: Item {
            id: handle
            required property int index
            readonly property point centre: canvas.handles[index]
            objectName: "bandHandle" + index
            x: centre.x - 12
            y: centre.y - 12
            width: 24
            height: 24

            MouseArea {
                id: area
                anchors.fill: parent
                preventStealing: true
                // Only the circle inscribed in the handle's frame takes the pointer.
                function inside(mouse) {
                    const dx = mouse.x - 12, dy = mouse.y - 12
                    return dx * dx + dy * dy <= 144
                }
                function dragTo(mouse) {
                    canvas.activeBand = handle.index
                    root.apply(canvas.dragged(handle.index, area.mapToItem(canvas, mouse.x, mouse.y).y))
                }
                onPressed: mouse => {
                    if (!inside(mouse)) {
                        mouse.accepted = false
                        return
                    }
                    dragTo(mouse)
                }
                onPositionChanged: mouse => dragTo(mouse)
                onReleased: canvas.activeBand = -1
                onCanceled: canvas.activeBand = -1
                onDoubleClicked: mouse => {
                    if (inside(mouse))
                        root.apply(canvas.reset(handle.index))
                }
            }
        }
    }
}
