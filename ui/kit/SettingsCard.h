#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <optional>

#include "ui/kit/KitStyle.h"
#include "ui/kit/Rgba.h"

namespace tonlark {

// The rules of the four small building blocks every screen shares (their views are the QML
// SettingsCard, SectionEyebrow, InfoPopoverButton and MuteToggleButton).

// A titled card on the raised surface.
class SettingsCard final {
public:
    // The header shows when there is a title or a trailing view; a subtitle or an icon alone shows none.
    static bool showsHeader(bool hasTitle, bool hasTrailing) { return hasTitle || hasTrailing; }
    static constexpr qreal cornerRadius = 13, padding = 14, spacing = 12, headerSpacing = 10, titleSpacing = 2,
                           spacerMinimum = 8, iconBadgeSide = 24, iconBadgeRadius = 6, iconSize = 13,
                           iconBadgeOpacity = 0.12;
};

// A small section title with an optional count pill.
class SectionEyebrow final {
public:
    // The pill's text: the count when it is given and at least 1; none otherwise.
    static std::optional<QString> pillText(std::optional<long long> count);
    // A count from QML: null, undefined or anything that is not a whole number counts as none.
    static std::optional<long long> countFrom(const QVariant& value);
    static constexpr qreal spacing = 6, pillPaddingH = 5, pillPaddingV = 1, pillOpacity = 0.06;
};

// The small information button with its popover.
class InfoPopoverButton final {
public:
    static constexpr qreal side = 18, popoverWidth = 280, popoverPadding = 14;
};

// The square speaker button that mutes and unmutes.
class MuteToggleButton final {
public:
    struct Metrics {
        qreal symbolSize, side, cornerRadius;
    };
    static Metrics metrics(bool compact);
    static QString symbol(bool muted);
    struct Style {
        Rgba symbol;
        Rgba fill;
        Rgba border;
        qreal borderWidth = 0.8;
    };
    // Muted wins over hovered; hover never changes the border.
    static Style style(const AppearanceFlags& a, bool muted, bool hovered);
    static QString accessibilityValue(bool muted);
};

// MuteToggleButton's colours, sizes, symbol and accessibility value for QML.
// Not final: QML creates its instances through a subclass of its own.
class MuteToggleStyle : public tonlark::KitStyle {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY changed)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QColor symbolColor READ symbolColor NOTIFY changed)
    Q_PROPERTY(QColor fill READ fill NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(qreal borderWidth READ borderWidth CONSTANT)
    Q_PROPERTY(qreal symbolSize READ symbolSize NOTIFY changed)
    Q_PROPERTY(qreal side READ side NOTIFY changed)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius NOTIFY changed)
    Q_PROPERTY(QString accessibilityValue READ accessibilityValue NOTIFY changed)

public:
    explicit MuteToggleStyle(QObject* parent = nullptr) : KitStyle(parent) {}

    bool muted() const { return muted_; }
    void setMuted(bool on) { assign(muted_, on); }
    bool compact() const { return compact_; }
    void setCompact(bool on) { assign(compact_, on); }
    bool hovered() const { return hovered_; }
    void setHovered(bool on) { assign(hovered_, on); }

    QString symbol() const { return MuteToggleButton::symbol(muted_); }
    QColor symbolColor() const { return current().symbol.toColor(); }
    QColor fill() const { return current().fill.toColor(); }
    QColor border() const { return current().border.toColor(); }
    qreal borderWidth() const { return current().borderWidth; }
    qreal symbolSize() const { return MuteToggleButton::metrics(compact_).symbolSize; }
    qreal side() const { return MuteToggleButton::metrics(compact_).side; }
    qreal cornerRadius() const { return MuteToggleButton::metrics(compact_).cornerRadius; }
    QString accessibilityValue() const { return MuteToggleButton::accessibilityValue(muted_); }

private:
    MuteToggleButton::Style current() const { return MuteToggleButton::style(flags(), muted_, hovered_); }
    bool muted_ = false;
    bool compact_ = false;
    bool hovered_ = false;
};

// The appearance-free rules for QML bindings (they re-evaluate when their arguments change).
class KitRules final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KitRules(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE bool settingsCardShowsHeader(bool hasTitle, bool hasTrailing) const {
        return SettingsCard::showsHeader(hasTitle, hasTrailing);
    }
    // The eyebrow's pill text, or an empty text when no pill shows.
    Q_INVOKABLE QString sectionEyebrowPill(const QVariant& count) const {
        return SectionEyebrow::pillText(SectionEyebrow::countFrom(count)).value_or(QString());
    }
};

}  // namespace tonlark
