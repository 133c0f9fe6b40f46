#pragma once

#include "ui/kit/KitPaintedItem.h"
#include "ui/kit/Typography.h"

namespace tonlark {

// The primary (teal, glowing) button's background, and the colours and sizes of its label; the QML
// StudioPrimaryButton puts a label on it. The button's enabled state is read from the item itself
// (so a disabled button disables it), hover and press are fed in.
// Not final: QML creates its instances through a subclass of its own.
class StudioPrimaryButtonStyle : public tonlark::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(bool isHovered READ isHovered WRITE setHovered NOTIFY changed)
    Q_PROPERTY(bool isPressed READ isPressed WRITE setPressed NOTIFY changed)
    Q_PROPERTY(QColor labelColor READ labelColor NOTIFY changed)
    Q_PROPERTY(QFont labelFont READ labelFont NOTIFY changed)
    Q_PROPERTY(qreal horizontalPadding READ horizontalPadding NOTIFY changed)
    Q_PROPERTY(qreal verticalPadding READ verticalPadding NOTIFY changed)
    Q_PROPERTY(qreal buttonScale READ buttonScale NOTIFY changed)

public:
    struct Metrics {
        Typography::TextStyle textStyle;
        qreal paddingH, paddingV, cornerRadius;
    };
    static Metrics metrics(bool compact);
    static constexpr int labelWeight = QFont::DemiBold;

    struct Style {
        Rgba label;
        bool gradientFill = false;  // enabled: a top-to-bottom gradient; disabled: a plain fill
        Rgba fillTop, fillBottom;
        bool highlight = false;
        Rgba highlightTop;  // fades to clear at the bottom
        qreal highlightWidth = 0.85;
        Rgba shadowColor;
        qreal shadowRadius = 4;
        QPointF shadowOffset;
        double brightness = 0;
        double scale = 1;
    };
    static Style style(const AppearanceFlags& a, bool enabled, bool hovered, bool pressed);

    explicit StudioPrimaryButtonStyle(QQuickItem* parent = nullptr);

    bool compact() const { return compact_; }
    void setCompact(bool on) { if (assign(compact_, on)) emit changed(); }
    bool isHovered() const { return hovered_; }
    void setHovered(bool on) { if (assign(hovered_, on)) emit changed(); }
    bool isPressed() const { return pressed_; }
    void setPressed(bool on) { if (assign(pressed_, on)) emit changed(); }

    QColor labelColor() const;
    QFont labelFont() const { return Typography::font(metrics(compact_).textStyle, labelWeight); }
    qreal horizontalPadding() const { return metrics(compact_).paddingH; }
    qreal verticalPadding() const { return metrics(compact_).paddingV; }
    qreal buttonScale() const { return current().scale; }

    QMarginsF overflow() const override;
    void paintContent(QPainter& p, const QRectF& box) const override;
    Repeats repeats() const override;

signals:
    void changed();

private:
    Style current() const { return style(flags(), isEnabled(), hovered_, pressed_); }

    bool compact_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace tonlark
