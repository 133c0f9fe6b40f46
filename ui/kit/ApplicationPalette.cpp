/*
 * Builds a QPalette from the theme's colours and keeps it installed on the application. palette()
 * is a plain conversion of appearance flags; follow() applies it once and again on each change
 * signal. Window, button and tooltip backgrounds share one surface fill, and most other colours
 * are blended against that fill.
 */
#include "ui/kit/ApplicationPalette.h"

#include <QGuiApplication>

#include "ui/kit/StudioPalette.h"
#include "ui/kit/ThemeContrast.h"
#include "ui/kit/TonlarkSurfaceModifier.h"

namespace tonlark {

QPalette ApplicationPalette::palette(const AppearanceFlags& a) {
    const Rgba window = TonlarkSurfaceModifier::style(a, true).fill;
    const Rgba recessed = TonlarkSurfaceModifier::style(a, false).fill;
    // Theme colours may be translucent, so they are resolved over the window fill before they
    // become palette entries. A new text or edge role should go through this too.
    auto on = [&window](const Rgba& c) { return ThemeContrast::over(c, window).toColor(); };
    const QColor text = on(SystemColors::primary(a));
    const QColor secondary = on(SystemColors::secondary(a));
    // Disabled entries (an app that is not playing, in the pickers) stay readable: the tertiary
    // grey where it keeps its contrast (the increased-contrast appearances), else the secondary.
    const QColor disabledText = on(ThemeContrast::ratio(SystemColors::tertiary(a), window) >= ThemeContrast::text
                                       ? SystemColors::tertiary(a)
                                       : SystemColors::secondary(a));

    QPalette p;
    // The groups differ only in WindowText, Text and ButtonText; tooltip and placeholder text stay
    // the same when disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = g == QPalette::Disabled;
        p.setColor(g, QPalette::Window, window.toColor());
        p.setColor(g, QPalette::Base, window.toColor());
        p.setColor(g, QPalette::AlternateBase, recessed.toColor());
        p.setColor(g, QPalette::Button, window.toColor());
        p.setColor(g, QPalette::ToolTipBase, window.toColor());
        p.setColor(g, QPalette::WindowText, disabled ? disabledText : text);
        p.setColor(g, QPalette::Text, disabled ? disabledText : text);
        p.setColor(g, QPalette::ButtonText, disabled ? disabledText : text);
        p.setColor(g, QPalette::ToolTipText, text);
        p.setColor(g, QPalette::PlaceholderText, secondary);
        // Black in the dark appearance and white in the light one, the reverse of what the window
        // text needs.
        p.setColor(g, QPalette::BrightText, a.dark ? Qt::black : Qt::white);
        p.setColor(g, QPalette::Highlight, StudioPalette::accent(a).toColor());
        p.setColor(g, QPalette::HighlightedText, a.dark ? Qt::black : Qt::white);
        p.setColor(g, QPalette::Link, StudioPalette::accent(a).toColor());
        p.setColor(g, QPalette::Light, on(a.dark ? Rgba::white(0.14) : Rgba::white()));
        p.setColor(g, QPalette::Midlight, on(SystemColors::primary(a).at(0.06)));
        p.setColor(g, QPalette::Mid, on(SystemColors::primary(a).at(0.2)));
        p.setColor(g, QPalette::Dark, on(SystemColors::primary(a).at(0.35)));
        // Not blended over the window like the edges above, so the shadow keeps its alpha.
        p.setColor(g, QPalette::Shadow, Rgba::black(a.dark ? 0.6 : 0.3).toColor());
    }
    return p;
}

void ApplicationPalette::follow(Appearance& appearance) {
    // The signal covers later changes only, so the current palette has to be set here. The
    // application object must already exist, as it is also the connection's context.
    QGuiApplication::setPalette(palette(appearance.flags()));
    // The captured reference cannot dangle: Qt drops the connection when the sender is destroyed.
    // Calling follow twice would install the palette twice per change.
    QObject::connect(&appearance, &Appearance::changed, qApp,
                     [&appearance] { QGuiApplication::setPalette(palette(appearance.flags())); });
}

}  // namespace tonlark
