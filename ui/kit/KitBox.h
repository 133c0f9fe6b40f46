#pragma once

#include "ui/kit/KitPaintedItem.h"

namespace tonlark {

// A rounded rectangle with continuous corners, filled and optionally stroked inside its edge; the
// shape of badges, pills, the icon badge and the mute button. `cornerRadius` below 0 makes a capsule.
// Not final: QML creates its instances through a subclass of its own.
class KitBox : public tonlark::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY changed)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)

public:
    explicit KitBox(QQuickItem* parent = nullptr) : KitPaintedItem(parent) {}

    QColor color() const { return color_; }
    void setColor(const QColor& c) { if (assign(color_, c)) emit changed(); }
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& c) { if (assign(borderColor_, c)) emit changed(); }
    qreal borderWidth() const { return borderWidth_; }
    void setBorderWidth(qreal w) { if (assign(borderWidth_, w)) emit changed(); }
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal r) { if (assign(cornerRadius_, r)) emit changed(); }

    void paintContent(QPainter& p, const QRectF& box) const override;
    Repeats repeats() const override;

signals:
    void changed();

private:
    QColor color_ = Qt::transparent;
    QColor borderColor_ = Qt::transparent;
    qreal borderWidth_ = 0;
    qreal cornerRadius_ = 0;
};

}  // namespace tonlark
