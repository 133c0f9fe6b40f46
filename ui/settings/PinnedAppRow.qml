import QtQuick
import Tonlark.Shell

// One pinned application in the panel's pinned list: the panel's application row with its
// details, and no live row or recent time of its own (the row finds the live one itself).
//
// Inputs: `model` (the AppModel) and `app` ({id, name}).
MixerAppRow {
    resolvedSource: null
    recentDate: null
    showsDetails: true
    detailsOnly: false
}
