#include "ui/kit/KitBox.h"

#include <QPainter>

#include "ui/kit/KitPainting.h"

namespace tonlark {

void KitBox::paintContent(QPainter& p, const QRectF& box) const {
    const qreal r = cornerRadius_ < 0 ? std::min(box.width(), box.height()) / 2 : cornerRadius_;
    if (color_.alpha() > 0) p.fillPath(KitPainting::continuousRect(box, r), color_);
    if (borderWidth_ > 0 && borderColor_.alpha() > 0) KitPainting::strokeInside(p, box, r, borderWidth_, borderColor_);
}

KitPaintedItem::Repeats KitBox::repeats() const {
    // A capsule's radius follows its shorter side, which its inset keeps whole.
    const qreal r = cornerRadius_ < 0 ? std::min(width(), height()) / 2 : cornerRadius_;
    return {true, true, KitPainting::cornerReach(r) + borderWidth_ + 1};
}

}  // namespace tonlark
