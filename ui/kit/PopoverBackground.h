#pragma once

#include "ui/kit/KitPaintedItem.h"

namespace tonlark {

// The frame of a popover that opens below the control it belongs to: a raised rounded body with a
// small arrow on its top edge pointing at the control. The body starts `arrowHeight` below the
// item's top; `arrowX` is the arrow tip's horizontal position in the item.
// Not final: QML creates its instances through a subclass of its own.
class PopoverBackground : public tonlark::KitPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(KitPopoverBackground)
    Q_PROPERTY(qreal arrowX READ arrowX WRITE setArrowX NOTIFY changed)
    Q_PROPERTY(qreal arrowHeight READ arrowHeight CONSTANT)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius CONSTANT)

public:
    static constexpr qreal arrowHeightValue = 8, arrowWidth = 18, cornerRadiusValue = 10;

    explicit PopoverBackground(QQuickItem* parent = nullptr) : KitPaintedItem(parent) {}

    qreal arrowX() const { return arrowX_; }
    void setArrowX(qreal x) { if (assign(arrowX_, x)) emit changed(); }
    qreal arrowHeight() const { return arrowHeightValue; }
    qreal cornerRadius() const { return cornerRadiusValue; }

    // The popover's outline in `box`.
    static QPainterPath outline(const QRectF& box, qreal arrowX);

    QMarginsF overflow() const override;
    void paintContent(QPainter& p, const QRectF& box) const override;

signals:
    void changed();

private:
    qreal arrowX_ = 0;
};

}  // namespace tonlark
