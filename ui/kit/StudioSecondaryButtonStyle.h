/*
 * Declares a painted item whose inputs QML sets and whose label colour, font, paddings and opacity
 * QML reads back. The derived values are not stored: colours and opacity come from style() through
 * current(), and font and paddings from metrics(), on each read. The input setters announce a
 * change through the one signal shared by every property.
 */
#pragma once

#include <QVariant>
#include <optional>

#include "ui/kit/KitPaintedItem.h"
#include "ui/kit/Typography.h"

namespace tonlark {

// The secondary (quiet, optionally tinted) button's background, and its label's colour and size; the
// QML StudioSecondaryButton puts a label on it. `tintColor` is a colour or null (neutral).
// Not final: QML creates its instances through a subclass of its own.
class StudioSecondaryButtonStyle : public tonlark::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(bool isHovered READ isHovered WRITE setHovered NOTIFY changed)
    Q_PROPERTY(bool isPressed READ isPressed WRITE setPressed NOTIFY changed)
    Q_PROPERTY(QVariant tintColor READ tintColor WRITE setTintColor NOTIFY changed)
    Q_PROPERTY(QColor labelColor READ labelColor NOTIFY changed)
    Q_PROPERTY(QFont labelFont READ labelFont NOTIFY changed)
    Q_PROPERTY(qreal horizontalPadding READ horizontalPadding NOTIFY changed)
    Q_PROPERTY(qreal verticalPadding READ verticalPadding NOTIFY changed)
    Q_PROPERTY(qreal buttonOpacity READ buttonOpacity NOTIFY changed)

public:
    struct Metrics {
        Typography::TextStyle textStyle;
        qreal paddingH, paddingV, cornerRadius;
    };
    static Metrics metrics(bool compact);
    static constexpr int labelWeight = QFont::Medium;

    struct Style {
        Rgba label;
        Rgba fill;
        Rgba border;
        // style() leaves this alone, so the border has the same width in every state.
        qreal borderWidth = 0.75;
        double opacity = 1;
    };
    // Depends on its arguments alone, so a look can be computed without an item.
    static Style style(const AppearanceFlags& a, bool enabled, bool hovered, bool pressed, std::optional<Rgba> tint);

    explicit StudioSecondaryButtonStyle(QQuickItem* parent = nullptr);

    bool compact() const { return compact_; }
    // The signal goes out only when assign() returns true, and the same holds for the other
    // setters.
    void setCompact(bool on) { if (assign(compact_, on)) emit changed(); }
    bool isHovered() const { return hovered_; }
    void setHovered(bool on) { if (assign(hovered_, on)) emit changed(); }
    bool isPressed() const { return pressed_; }
    void setPressed(bool on) { if (assign(pressed_, on)) emit changed(); }
    QVariant tintColor() const;
    void setTintColor(const QVariant& tint);

    QColor labelColor() const { return current().label.toColor(); }
    // Font and paddings follow compact alone, so hover, press and disabling do not change the
    // label's size.
    QFont labelFont() const { return Typography::font(metrics(compact_).textStyle, labelWeight); }
    qreal horizontalPadding() const { return metrics(compact_).paddingH; }
    qreal verticalPadding() const { return metrics(compact_).paddingV; }
    // Has to be applied by the QML side; paintContent() draws at full strength whatever this
    // returns.
    qreal buttonOpacity() const { return current().opacity; }

    void paintContent(QPainter& p, const QRectF& box) const override;
    Repeats repeats() const override;

signals:
    // Notifies for inputs and derived values alike, so a new hover state also makes QML read
    // labelColor and buttonOpacity again.
    void changed();

private:
    // isEnabled() is the item's effective state, so a disabled parent gives the disabled look too.
    Style current() const { return style(flags(), isEnabled(), hovered_, pressed_, tint_); }

    bool compact_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    // Empty means neutral; style() then falls back to the primary text colour.
    std::optional<Rgba> tint_;
};

}  // namespace tonlark
