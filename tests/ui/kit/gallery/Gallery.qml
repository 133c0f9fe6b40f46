import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// Every element of the kit, in the states a screen shows it in. The appearance comes from the program.
Item {
    id: page
    width: 1180
    height: 1560

    component Caption: Text {
        font: Theme.font(Theme.Caption, Font.Medium)
        color: Theme.secondary
    }
    component SectionTitle: Text {
        font: Theme.font(Theme.Title3, Font.DemiBold)
        color: Theme.primary
    }
    component Sample: Column {
        property alias label: caption.text
        default property alias content: holder.data
        spacing: 6
        Caption { id: caption }
        Item {
            id: holder
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }

    // A caption on the left and one fader on the right.
    component FaderSample: Row {
        property alias label: faderCaption.text
        default property alias content: faderHolder.data
        spacing: 12
        Caption { id: faderCaption; width: 170; anchors.verticalCenter: parent.verticalCenter }
        Item {
            id: faderHolder
            width: childrenRect.width
            height: childrenRect.height
        }
    }

    StudioCanvasBackground { anchors.fill: parent }

    Text {
        x: 24; y: 16
        text: "Tonlark kit — " + (Theme.dark ? "dark" : "light")
              + (Theme.increasedContrast ? ", increased contrast" : "")
              + (Theme.reduceTransparency ? ", reduced transparency" : "")
        font: Theme.font(Theme.Title2, Font.Bold)
        color: Theme.primary
    }

    GridLayout {
        id: grid
        x: 24; y: 56
        width: page.width - 48
        columns: 2
        columnSpacing: 28
        rowSpacing: 22

        // Logo marks and palette swatches
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 10
            SectionTitle { text: "Logo mark and palette" }
            Row {
                spacing: 22
                Sample { label: "16"; TonlarkLogoMark { size: 16 } }
                Sample { label: "28"; TonlarkLogoMark { size: 28 } }
                Sample { label: "64"; TonlarkLogoMark { size: 64 } }
                Sample { label: "10 (minimum strokes)"; TonlarkLogoMark { size: 10 } }
            }
            Row {
                spacing: 8
                Repeater {
                    model: [
                        { name: "accent", color: Theme.accent }, { name: "accentBright", color: Theme.accentBright },
                        { name: "accentDeep", color: Theme.accentDeep }, { name: "caution", color: Theme.caution },
                        { name: "cautionFill", color: Theme.cautionFill }, { name: "danger", color: Theme.danger },
                        { name: "idleFill", color: Theme.idleFill }, { name: "idleFillEnd", color: Theme.idleFillEnd },
                        { name: "trackFill", color: Theme.trackFill }, { name: "trackStroke", color: Theme.trackStroke }
                    ]
                    delegate: Column {
                        spacing: 3
                        KitBox { width: 46; height: 26; cornerRadius: 6; color: modelData.color
                                 borderColor: Theme.alpha(Theme.primary, 0.15); borderWidth: 0.5 }
                        Text { text: modelData.name; font: Theme.font(Theme.Caption2); color: Theme.secondary }
                    }
                }
            }
        }

        // Surfaces
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 10
            SectionTitle { text: "Surfaces" }
            Row {
                spacing: 20
                Sample {
                    label: "elevated, radius 13"
                    Item {
                        width: 170; height: 70
                        TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 13 }
                        Text { anchors.centerIn: parent; text: "Raised card"; color: Theme.primary; font: Theme.font(Theme.Body) }
                    }
                }
                Sample {
                    label: "flat, radius 10"
                    Item {
                        width: 170; height: 70
                        TonlarkSurfaceModifier { anchors.fill: parent; elevated: false; cornerRadius: 10 }
                        Text { anchors.centerIn: parent; text: "Flat well"; color: Theme.primary; font: Theme.font(Theme.Body) }
                    }
                }
            }
        }

        // Buttons
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 10
            SectionTitle { text: "Buttons" }
            Grid {
                columns: 4
                columnSpacing: 14
                rowSpacing: 10
                Sample { label: "primary"; StudioPrimaryButton { text: "Enable control" } }
                Sample { label: "hovered"; StudioPrimaryButton { text: "Enable control"; isHovered: true } }
                Sample { label: "pressed"; StudioPrimaryButton { text: "Enable control"; down: true } }
                Sample { label: "disabled"; StudioPrimaryButton { text: "Enable control"; enabled: false } }
                Sample { label: "compact"; StudioPrimaryButton { text: "Save"; compact: true } }
                Sample { label: "secondary"; StudioSecondaryButton { text: "Release" } }
                Sample { label: "hovered"; StudioSecondaryButton { text: "Release"; isHovered: true } }
                Sample { label: "disabled"; StudioSecondaryButton { text: "Release"; enabled: false } }
                Sample { label: "tint caution"; StudioSecondaryButton { text: "Mute 15 min"; tintColor: Theme.caution } }
                Sample { label: "tint hovered"; StudioSecondaryButton { text: "Mute 15 min"; tintColor: Theme.caution; isHovered: true } }
                Sample { label: "tint danger, pressed"; StudioSecondaryButton { text: "Quit"; tintColor: Theme.danger; down: true } }
                Sample { label: "compact tint accent"; StudioSecondaryButton { text: "Solo"; compact: true; tintColor: Theme.accent } }
            }
        }

        // Hover rows
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 10
            SectionTitle { text: "Hover rows" }
            Repeater {
                model: [
                    { label: "idle", selected: false, hovered: false, bar: false, rtl: false },
                    { label: "hovered", selected: false, hovered: true, bar: false, rtl: false },
                    { label: "selected with accent bar", selected: true, hovered: false, bar: true, rtl: false },
                    { label: "selected and hovered, no bar", selected: true, hovered: true, bar: false, rtl: false },
                    { label: "selected, right to left", selected: true, hovered: false, bar: true, rtl: true }
                ]
                delegate: HoverRow {
                    Layout.preferredWidth: 420
                    implicitHeight: 40
                    cornerRadius: 9
                    isSelected: modelData.selected
                    isHovered: modelData.hovered
                    showsAccentBar: modelData.bar
                    LayoutMirroring.enabled: modelData.rtl
                    LayoutMirroring.childrenInherit: true
                    leftPadding: 14
                    rightPadding: 14
                    contentItem: RowLayout {
                        spacing: 10
                        SymbolImage { symbol: Symbol.name("app"); pointSize: 14; color: Theme.secondary }
                        Text { text: modelData.label; color: Theme.primary; font: Theme.font(Theme.Body); Layout.fillWidth: true }
                        ActivityMeterView { fraction: 0.6; compact: true }
                    }
                }
            }
        }

        // Meters
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 10
            SectionTitle { text: "Activity meters" }
            Grid {
                columns: 4
                columnSpacing: 16
                rowSpacing: 10
                Sample { label: "0"; ActivityMeterView { fraction: 0 } }
                Sample { label: "0.3"; ActivityMeterView { fraction: 0.3 } }
                Sample { label: "0.51"; ActivityMeterView { fraction: 0.51 } }
                Sample { label: "1"; ActivityMeterView { fraction: 1 } }
                Sample { label: "0, high peak"; ActivityMeterView { fraction: 0; highPeak: true } }
                Sample { label: "0.75, peak, dimmed"; ActivityMeterView { fraction: 0.75; highPeak: true; dimmed: true } }
                Sample { label: "compact 0.45"; ActivityMeterView { fraction: 0.45; compact: true } }
                Sample { label: "compact 1"; ActivityMeterView { fraction: 1; compact: true } }
            }
        }

        // Badges and eyebrows
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 10
            SectionTitle { text: "Status badges and section eyebrows" }
            Flow {
                Layout.preferredWidth: 540
                spacing: 8
                StatusBadge { text: "Live"; showDot: true; tone: StatusBadge.Live }
                StatusBadge { text: "Saved"; tone: StatusBadge.Saved }
                StatusBadge { text: "Paused"; icon: Symbol.name("pause.fill"); tone: StatusBadge.Caution }
                StatusBadge { text: "Peak"; icon: Symbol.name("exclamationmark.triangle.fill"); tone: StatusBadge.Peak }
                StatusBadge { text: "Monitor only"; icon: Symbol.name("waveform"); tone: StatusBadge.Neutral }
                StatusBadge { text: "Live"; icon: Symbol.name("checkmark.circle.fill"); tone: StatusBadge.Live }
                StatusBadge { width: 70; text: "A long state that is cut short"; tone: StatusBadge.Neutral }
            }
            Row {
                spacing: 24
                SectionEyebrow { title: "PLAYING"; count: 3 }
                SectionEyebrow { title: "RECENT"; count: 0 }
                SectionEyebrow { title: "WAITING" }
                SectionEyebrow { title: "GROUPS"; count: 128 }
            }
        }

        // Settings cards
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 10
            SectionTitle { text: "Settings cards" }
            SettingsCard {
                Layout.preferredWidth: 500
                title: "Balance & dynamics"
                subtitle: "Stereo balance, leveling and the peak limiter"
                icon: Symbol.name("slider.vertical.3")
                trailing: InfoPopoverButton { message: "Shown beside the title."; accessibilityLabel: "About balance" }
                Text { text: "The card's content sits 12 below the header."; color: Theme.secondary; font: Theme.font(Theme.Callout) }
                PercentVolumeSlider { Layout.fillWidth: true; value: 0.62; isLive: true; label: "Volume" }
            }
            SettingsCard {
                Layout.preferredWidth: 500
                subtitle: "No title: no header"
                icon: Symbol.name("waveform")
                Text { text: "A notice card without a header."; color: Theme.primary; font: Theme.font(Theme.Callout) }
            }
            SettingsCard {
                Layout.preferredWidth: 500
                trailing: StudioSecondaryButton { text: "Open settings"; compact: true }
                Text { text: "Trailing item only."; color: Theme.primary; font: Theme.font(Theme.Callout) }
            }
        }

        // Small controls and faders
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 10
            SectionTitle { text: "Small controls" }
            Row {
                spacing: 16
                Sample { label: "unmuted"; MuteToggleButton { accessibilityLabel: "Mute" } }
                Sample { label: "hovered"; MuteToggleButton { isHovered: true } }
                Sample { label: "muted"; MuteToggleButton { muted: true } }
                Sample { label: "muted, hovered"; MuteToggleButton { muted: true; isHovered: true } }
                Sample { label: "compact"; MuteToggleButton { compact: true } }
                Sample { label: "compact muted"; MuteToggleButton { compact: true; muted: true } }
            }
            Row {
                spacing: 16
                Sample {
                    label: "info popover, open"
                    Item {
                        width: 300; height: 120
                        InfoPopoverButton {
                            x: 141
                            showing: true
                            accessibilityLabel: "About control"
                            message: "Control plays the app through Tonlark, so volume, balance and equalizer apply at once. A long text wraps inside the 280-wide frame."
                        }
                    }
                }
            }
        }

        // Faders
        ColumnLayout {
            Layout.columnSpan: 2
            spacing: 10
            SectionTitle { text: "Faders" }
            RowLayout {
                spacing: 40
                Column {
                    Layout.alignment: Qt.AlignTop
                    spacing: 6
                    Caption { text: "percent volume fader" }
                    FaderSample { label: "live 72 %"; PercentVolumeSlider { width: 300; value: 0.72; isLive: true; label: "Live" } }
                    FaderSample { label: "muted 45 %"; PercentVolumeSlider { width: 300; value: 0.45; isMuted: true; label: "Muted" } }
                    FaderSample { label: "saved only 30 %"; PercentVolumeSlider { width: 300; value: 0.3; isLive: false; label: "Saved" } }
                    FaderSample { label: "disabled, live 50 %"; PercentVolumeSlider { width: 300; value: 0.5; enabled: false; label: "Disabled" } }
                    FaderSample { label: "disabled, muted 50 %"; PercentVolumeSlider { width: 300; value: 0.5; isMuted: true; enabled: false; label: "Disabled muted" } }
                    FaderSample { label: "0 % and 100 %"
                        Row { spacing: 12
                            PercentVolumeSlider { width: 144; value: 0; label: "Silent" }
                            PercentVolumeSlider { width: 144; value: 1; label: "Full" } } }
                    FaderSample { label: "0.05 %: no fill; 1 %"
                        Row { spacing: 12
                            PercentVolumeSlider { width: 144; value: 0.0005; label: "Tiny" }
                            PercentVolumeSlider { width: 144; value: 0.01; label: "One" } } }
                    FaderSample { label: "narrow (no ticks)"; PercentVolumeSlider { width: 120; value: 0.6; label: "Narrow" } }
                    FaderSample { label: "small"; PercentVolumeSlider { width: 300; value: 0.6; controlSize: ControlSize.Small; label: "Small" } }
                    FaderSample { label: "mini, saved only"; PercentVolumeSlider { width: 300; value: 0.6; isLive: false; controlSize: ControlSize.Mini; label: "Mini" } }
                    FaderSample { label: "right to left 30 %"; PercentVolumeSlider { width: 300; value: 0.3; LayoutMirroring.enabled: true; label: "Mirrored" } }
                }
                Column {
                    Layout.alignment: Qt.AlignTop
                    spacing: 6
                    Caption { text: "bipolar slider" }
                    FaderSample { label: "balance centred"; BipolarSlider { width: 300; value: 0; step: 0.05; label: "Balance" } }
                    FaderSample { label: "balance −0.4"; BipolarSlider { width: 300; value: -0.4; step: 0.05; label: "Balance" } }
                    FaderSample { label: "balance +0.75"; BipolarSlider { width: 300; value: 0.75; step: 0.05; label: "Balance" } }
                    FaderSample { label: "disabled +0.5"; BipolarSlider { width: 300; value: 0.5; enabled: false; label: "Balance" } }
                    FaderSample { label: "right to left −0.4"; BipolarSlider { width: 300; value: -0.4; LayoutMirroring.enabled: true; label: "Balance" } }
                    FaderSample { label: "EQ band −6…6 dB at +3"; BipolarSlider { width: 300; minimum: -6; maximum: 6; step: 0.5; value: 3; label: "Bass" } }
                    FaderSample { label: "range 1…3 at 2 (no zero)"; BipolarSlider { width: 300; minimum: 1; maximum: 3; value: 2; label: "Range" } }
                }
            }
        }

        // Symbols
        ColumnLayout {
            Layout.columnSpan: 2
            spacing: 10
            SectionTitle { text: "Symbols (" + Symbol.allNames().length + ")" }
            Flow {
                Layout.preferredWidth: page.width - 48
                spacing: 10
                Repeater {
                    model: Symbol.allNames()
                    delegate: Column {
                        width: 104
                        spacing: 3
                        SymbolImage { anchors.horizontalCenter: parent.horizontalCenter; symbol: modelData; pointSize: 18; color: Theme.primary }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideMiddle
                            text: modelData
                            font: Theme.font(Theme.Caption2)
                            color: Theme.secondary
                        }
                    }
                }
            }
        }
    }
}
