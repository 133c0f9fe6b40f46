/*
 * Holds the rules for the count pill and the mute button as static functions without state, so the
 * QML-facing classes only pass their values in and convert the results.
 */
#include "ui/kit/SettingsCard.h"

#include <QCoreApplication>
#include <cmath>

#include "ui/kit/StudioPalette.h"
#include "ui/kit/Symbol.h"

namespace tonlark {

std::optional<QString> SectionEyebrow::pillText(std::optional<long long> count) {
    if (!count || *count < 1) return std::nullopt;
    return QString::number(*count);
}

std::optional<long long> SectionEyebrow::countFrom(const QVariant& value) {
    // A missing count is told apart from 0 here, although pillText shows a pill for neither.
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const double d = value.toDouble(&ok);
    // 3.5 fails because its whole part is 3. The limit lies just under 2^53, up to which a double
    // holds every whole number exactly, and it keeps the cast within range.
    if (!ok || !std::isfinite(d) || d != std::trunc(d) || std::abs(d) > 9.0e15) return std::nullopt;
    return static_cast<long long>(d);
}

MuteToggleButton::Metrics MuteToggleButton::metrics(bool compact) {
    if (compact) return {11, 25, 7};
    return {12.5, 29, 8};
}

QString MuteToggleButton::symbol(bool muted) {
    return muted ? Symbol::name("speaker.slash.fill") : Symbol::name("speaker.wave.2.fill");
}

MuteToggleButton::Style MuteToggleButton::style(const AppearanceFlags& a, bool muted, bool hovered) {
    Style s;
    const bool d = a.dark;
    const Rgba caution = StudioPalette::caution(a);
    const Rgba primary = SystemColors::primary(a);
    s.symbol = muted ? caution : primary;
    if (muted) {
        // Caution and primary are used translucent, while the resting fill below is opaque. A
        // muted button under the pointer in dark mode keeps caution at 0.25.
        s.fill = caution.at(d ? 0.25 : 0.16);
    } else if (hovered) {
        s.fill = primary.at(d ? 0.14 : 0.09);
    } else {
        s.fill = d ? Rgba{0.064, 0.076, 0.084} : Rgba{0.906, 0.924, 0.933};
    }
    s.border = muted ? caution.at(d ? 0.6 : 0.48) : primary.at(d ? 0.12 : 0.1);
    return s;
}

QString MuteToggleButton::accessibilityValue(bool muted) {
    return muted ? QCoreApplication::translate("MuteToggleButton", "Muted")
                 : QCoreApplication::translate("MuteToggleButton", "Unmuted");
}

}  // namespace tonlark
