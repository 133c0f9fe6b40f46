/*
 * Decides how a list row's background looks and paints it. style() turns the appearance and the
 * row's state into colours without touching the item; paintContent() feeds it the current state
 * and lays down the tint, the accent bar and the border, in that order.
 */
#include "ui/kit/TonlarkHoverRowModifier.h"

#include <QPainter>

#include "ui/kit/KitPainting.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {

TonlarkHoverRowModifier::Style TonlarkHoverRowModifier::style(const AppearanceFlags& a, bool selected, bool hovered,
                                                            bool showsAccentBar) {
    Style s;
    const Rgba accent = StudioPalette::accent(a);
    // Selection wins over hover, so a selected row looks the same with the pointer on it.
    if (selected) {
        s.background = accent.at(a.dark ? 0.16 : 0.10);
    } else if (hovered) {
        s.background = SystemColors::primary(a).at(a.dark ? 0.065 : 0.045);
    } else {
        s.background = Rgba::clear();
    }
    s.accentBar = selected && showsAccentBar;
    s.barColor = accent;
    s.border = selected;
    s.borderColor = accent.at(a.dark ? 0.42 : 0.30);
    return s;
}

QRectF TonlarkHoverRowModifier::accentBarRect(const QRectF& row, bool mirrored) {
    const qreal width = 3, inset = 3, vertical = 8;
    // For a row from 0 to 200, x is 3, or 194 when mirrored.
    const qreal x = mirrored ? row.right() - inset - width : row.left() + inset;
    // A row 16 or less in height gets an empty bar, which paintContent() skips.
    return QRectF(x, row.top() + vertical, width, std::max<qreal>(0, row.height() - 2 * vertical));
}

// The bar starts 8 in and its ends curve over half its width, 1.5, so they finish at 9.5.
KitPaintedItem::Repeats TonlarkHoverRowModifier::repeats() const {
    // The accent bar lies within 6 of a side and its rounded ends within 10 of the top and bottom.
    return {true, true, std::max<qreal>(KitPainting::cornerReach(cornerRadius_), 10) + 2};
}

void TonlarkHoverRowModifier::paintContent(QPainter& p, const QRectF& box) const {
    const Style s = style(flags(), selected_, hovered_, showsAccentBar_);
    if (s.background.a > 0) p.fillPath(KitPainting::continuousRect(box, cornerRadius_), s.background.toColor());
    if (s.accentBar) {
        const QRectF bar = accentBarRect(box, mirrored_);
        if (!bar.isEmpty()) p.fillPath(KitPainting::capsule(bar), s.barColor.toColor());
    }
    if (s.border) KitPainting::strokeInside(p, box, cornerRadius_, s.borderWidth, s.borderColor.toColor());
}

}  // namespace tonlark
