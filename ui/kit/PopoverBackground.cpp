/*
 * Builds the popover's outline as one path, a rounded body joined with a small arrow, and paints
 * shadow, fill and border from it. The same shadow constants feed overflow and paintContent, so
 * the margins match the shadow drawn.
 */
#include "ui/kit/PopoverBackground.h"

#include <QPainter>
#include <algorithm>

#include "ui/kit/KitPainting.h"
#include "ui/kit/TonlarkSurfaceModifier.h"

namespace tonlark {

namespace {
constexpr qreal shadowRadius = 10;
constexpr QPointF shadowOffset{0, 3};
}  // namespace

QPainterPath PopoverBackground::outline(const QRectF& box, qreal arrowX) {
    const QRectF body = box.adjusted(0, arrowHeightValue, 0, 0);
    QPainterPath path = KitPainting::continuousRect(body, cornerRadiusValue);
    const qreal half = arrowWidth / 2;
    // Keeps the arrow's feet off the rounded corners. In a box 200 wide the tip stays between 19
    // and 181, so an arrowX of 5 gives 19. std::clamp needs a box at least 38 wide.
    const qreal tip = std::clamp(box.left() + arrowX, body.left() + cornerRadiusValue + half,
                                 body.right() - cornerRadiusValue - half);
    QPainterPath arrow;
    // The feet sit half a unit inside the body so that the shapes overlap and unite into one
    // contour, with no border line across the arrow's base.
    arrow.moveTo(tip - half, body.top() + 0.5);
    arrow.quadTo(tip - 2, body.top() - arrowHeightValue + 1.5, tip, body.top() - arrowHeightValue + 0.5);
    arrow.quadTo(tip + 2, body.top() - arrowHeightValue + 1.5, tip + half, body.top() + 0.5);
    arrow.closeSubpath();
    return path.united(arrow);
}

QMarginsF PopoverBackground::overflow() const {
    const qreal r = KitPainting::shadowReach(shadowRadius, shadowOffset);
    return {r, r, r, r};
}

void PopoverBackground::paintContent(QPainter& p, const QRectF& box) const {
    const AppearanceFlags a = flags();
    const auto s = TonlarkSurfaceModifier::style(a, true);
    const QPainterPath shape = outline(box, arrowX_);
    KitPainting::paintShadow(p, shape, Rgba::black(a.dark ? 0.45 : 0.18).toColor(), shadowRadius, shadowOffset);
    p.fillPath(shape, s.fill.toColor());
    // An inner border: the outline stroked at twice the width, clipped to the inside.
    p.save();
    p.setClipPath(shape);
    p.setBrush(Qt::NoBrush);
    // Half of the doubled pen falls outside the clip, leaving exactly borderWidth visible.
    p.setPen(QPen(QBrush(KitPainting::verticalGradient(box, s.border)), 2 * s.borderWidth));
    p.drawPath(shape);
    p.restore();
}

}  // namespace tonlark
