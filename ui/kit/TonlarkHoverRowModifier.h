#pragma once

#include "ui/kit/KitPaintedItem.h"

namespace tonlark {

// The background of a selectable, hoverable list row: a tint when selected or hovered, an accent bar at
// the leading edge and a selection border. The row (HoverRow in QML) feeds it the pointer's hover; the
// leading edge is the right edge when `mirrored` (right-to-left layout).
// Not final: QML creates its instances through a subclass of its own.
class TonlarkHoverRowModifier : public tonlark::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setSelected NOTIFY changed)
    Q_PROPERTY(bool showsAccentBar READ showsAccentBar WRITE setShowsAccentBar NOTIFY changed)
    Q_PROPERTY(bool isHovered READ isHovered WRITE setHovered NOTIFY changed)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY changed)

public:
    struct Style {
        Rgba background;
        bool accentBar = false;
        Rgba barColor;
        bool border = false;
        Rgba borderColor;
        qreal borderWidth = 0.9;
    };
    static Style style(const AppearanceFlags& a, bool selected, bool hovered, bool showsAccentBar);
    // The accent bar: 3 wide, 8 in from the top and bottom, 3 in from the leading edge.
    static QRectF accentBarRect(const QRectF& row, bool mirrored);

    explicit TonlarkHoverRowModifier(QQuickItem* parent = nullptr) : KitPaintedItem(parent) {}

    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal r) { if (assign(cornerRadius_, r)) emit changed(); }
    bool isSelected() const { return selected_; }
    void setSelected(bool on) { if (assign(selected_, on)) emit changed(); }
    bool showsAccentBar() const { return showsAccentBar_; }
    void setShowsAccentBar(bool on) { if (assign(showsAccentBar_, on)) emit changed(); }
    bool isHovered() const { return hovered_; }
    void setHovered(bool on) { if (assign(hovered_, on)) emit changed(); }
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool on) { if (assign(mirrored_, on)) emit changed(); }

    void paintContent(QPainter& p, const QRectF& box) const override;
    Repeats repeats() const override;

signals:
    void changed();

private:
    qreal cornerRadius_ = 0;
    bool selected_ = false;
    bool showsAccentBar_ = false;
    bool hovered_ = false;
    bool mirrored_ = false;
};

}  // namespace tonlark
