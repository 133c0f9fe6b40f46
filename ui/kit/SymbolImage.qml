import QtQuick
import Tonlark.Kit

// A symbol of the kit's table (see Symbol), drawn in one colour. `pointSize` is the size of the text the
// symbol stands beside; the image is a square 1.4 times that, with the drawing centred in it.
// Write the name through Symbol.name("…") so the source scan can check it.
Image {
    id: root

    property string symbol
    property color color: Theme.primary
    property real pointSize: 13
    readonly property real side: Math.round(pointSize * 1.4)

    width: side
    height: side
    sourceSize.width: side
    sourceSize.height: side
    source: symbol === "" ? "" : Symbol.source(symbol, color)
    fillMode: Image.PreserveAspectFit
    smooth: true
}
