#pragma once

#include <array>

#include "ui/kit/KitPaintedItem.h"

namespace tonlark {

// The product's mark: a teal rounded tile with three mixer faders, drawn at any size, with a soft teal
// shadow under it. `size` sets the item's implicit size to size × size; in a box that is not square the
// mark takes the square of the shorter side at the top-left corner. It is decoration and has no
// accessible role.
// Not final: QML creates its instances through a subclass of its own.
class TonlarkLogoMark : public tonlark::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)

public:
    struct Fader {
        qreal centreX;   // c
        qreal position;  // p, 0 at the top of the slot
        QRectF slot;
        QRectF knob;
    };
    struct Geometry {
        qreal side;          // s
        qreal cornerRadius;  // 0.24 s
        QRectF rim;          // the tile inset by 0.5
        qreal rimWidth;
        qreal margin, faderHeight, faderWidth, knobDiameter, knobDrop;
        std::array<Fader, 3> faders;
    };
    static Geometry geometry(qreal side);

    struct ShadowStyle {
        Rgba color;
        qreal radius;
        QPointF offset;
    };
    static ShadowStyle shadow(const AppearanceFlags& a, qreal side);

    explicit TonlarkLogoMark(QQuickItem* parent = nullptr) : KitPaintedItem(parent) {}

    qreal size() const { return size_; }
    void setSize(qreal s);
    using QQuickItem::setSize;

    QMarginsF overflow() const override;
    void paintContent(QPainter& p, const QRectF& box) const override;
    // Draws the mark without its shadow in the square (0, 0, side, side) of the painter.
    static void paintMark(QPainter& p, qreal side);

signals:
    void sizeChanged();

private:
    qreal side() const { return std::min(width(), height()); }
    qreal size_ = 0;
};

}  // namespace tonlark
