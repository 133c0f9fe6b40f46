#pragma once

#include <vector>

#include "ui/kit/KitPaintedItem.h"

namespace tonlark {

// The card surface: a rounded rectangle behind content, raised (elevated, with a soft shadow) or flat,
// with an inner gradient border. Use it as a background that fills its owner
// (`TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 13 }`); the shadow is
// drawn outside the item's box.
// Not final: QML creates its instances through a subclass of its own.
class TonlarkSurfaceModifier : public tonlark::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool elevated READ elevated WRITE setElevated NOTIFY elevatedChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    struct Style {
        Rgba fill;
        std::vector<Rgba> border;  // top-to-bottom stops
        qreal borderWidth = 0.85;
        Rgba shadowColor;
        qreal shadowRadius = 0;
        QPointF shadowOffset;
    };
    static Style style(const AppearanceFlags& a, bool elevated);

    explicit TonlarkSurfaceModifier(QQuickItem* parent = nullptr) : KitPaintedItem(parent) {}

    bool elevated() const { return elevated_; }
    void setElevated(bool on) {
        if (assign(elevated_, on)) emit elevatedChanged();
    }
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal r) {
        if (assign(cornerRadius_, r)) emit cornerRadiusChanged();
    }

    QMarginsF overflow() const override;
    Repeats repeats() const override;
    void paintContent(QPainter& p, const QRectF& box) const override;
    // Paints a surface in `box`; shared with the other kit items that sit on a surface.
    static void paintSurface(QPainter& p, const QRectF& box, qreal cornerRadius, const Style& s);

signals:
    void elevatedChanged();
    void cornerRadiusChanged();

private:
    bool elevated_ = false;
    qreal cornerRadius_ = 0;
};

}  // namespace tonlark
