import QtQuick
import Tonlark.Shell

// A discovered source's row in a section: the application row for that live row, with the time
// since it was heard in the recently-active section.
MixerAppRow {
    id: audioRow

    property QtObject row: null
    property string rowID
    property string rowName
    property bool recent: false
    property var lastSound: null

    app: ({ id: rowID, name: rowName })
    resolvedSource: row
    recentDate: recent ? lastSound : null
    showsDetails: true
    detailsOnly: false
}
