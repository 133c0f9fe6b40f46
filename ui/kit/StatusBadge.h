#pragma once

#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "platform/appearance/Appearance.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/Rgba.h"

namespace tonlark {

// The rules of the status badge (the QML StatusBadge): a capsule with an optional leading dot or
// symbol and a short text, coloured by a tone.
class StatusBadge final {
    Q_GADGET

public:
    enum class Tone { live, saved, caution, peak, neutral };
    Q_ENUM(Tone)
    enum class Leading { none, dot, icon };

    // Text, dot and symbol colour.
    static Rgba toneColor(Tone tone, const AppearanceFlags& a);
    // The capsule's fill.
    static Rgba fill(Tone tone, const AppearanceFlags& a);
    // A dot wins over a symbol; without either the text stands alone.
    static Leading leading(bool showDot, bool hasIcon);

    static constexpr qreal spacing = 4, dotSize = 5, symbolSize = 9, paddingH = 6, paddingV = 2;
};

// The badge's colours for QML, following its tone and the appearance.
// Not final: QML creates its instances through a subclass of its own.
class StatusBadgeStyle : public tonlark::KitStyle {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tone READ tone WRITE setTone NOTIFY changed)
    Q_PROPERTY(QColor toneColor READ toneColor NOTIFY changed)
    Q_PROPERTY(QColor fill READ fill NOTIFY changed)
    Q_PROPERTY(bool showDot READ showDot WRITE setShowDot NOTIFY changed)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY changed)
    Q_PROPERTY(bool showsDot READ showsDot NOTIFY changed)
    Q_PROPERTY(bool showsIcon READ showsIcon NOTIFY changed)

public:
    explicit StatusBadgeStyle(QObject* parent = nullptr) : KitStyle(parent) {}

    int tone() const { return int(tone_); }
    void setTone(int tone);
    QColor toneColor() const { return StatusBadge::toneColor(tone_, flags()).toColor(); }
    QColor fill() const { return StatusBadge::fill(tone_, flags()).toColor(); }
    bool showDot() const { return showDot_; }
    void setShowDot(bool on) { assign(showDot_, on); }
    QString icon() const { return icon_; }
    void setIcon(const QString& name) { assign(icon_, name); }
    bool showsDot() const { return StatusBadge::leading(showDot_, !icon_.isEmpty()) == StatusBadge::Leading::dot; }
    bool showsIcon() const { return StatusBadge::leading(showDot_, !icon_.isEmpty()) == StatusBadge::Leading::icon; }

private:
    StatusBadge::Tone tone_ = StatusBadge::Tone::neutral;
    bool showDot_ = false;
    QString icon_;
};

}  // namespace tonlark
