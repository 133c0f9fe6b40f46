#pragma once

#include <QStringList>
#include <functional>

#include "platform/tray/StatusTray.h"

namespace tonlark {

// A status item kept in memory: tests read what it shows and click it.
class InMemoryStatusTray final : public StatusTray {
public:
    bool shown() const override { return shown_ && !removed_; }
    void setIcon(const std::vector<QImage>& sizes) override {
        if (removed_) return;
        icons_ = sizes;
        ++iconChanges_;
    }
    void setToolTip(const QString& text) override {
        if (!removed_) toolTip_ = text;
    }
    void setAccessibleTexts(const QString& label, const QString& value) override {
        if (removed_) return;
        accessibleLabel_ = label;
        accessibleValue_ = value;
    }
    std::optional<QRect> geometry() const override { return geometry_; }
    void setClickHandler(std::function<void(StatusClick)> handler) override { handler_ = std::move(handler); }
    void setMenu(std::vector<StatusMenuEntry> entries) override {
        if (!removed_) menu_ = std::move(entries);
    }
    void remove() override {
        if (removed_) return;
        removed_ = true;
        handler_ = nullptr;
        menu_.clear();
        if (onRemove) onRemove();
    }

    // --- the desktop around the item
    void setShown(bool shown) { shown_ = shown; }
    void setGeometry(std::optional<QRect> geometry) { geometry_ = geometry; }
    // The user clicks the item; nothing once it is removed.
    void click(StatusClick click) {
        if (handler_ && !removed_) handler_(click);
    }
    // The user chooses the menu's entry with this text; false when there is none.
    bool choose(const QString& text) {
        for (const StatusMenuEntry& entry : menu_) {
            if (entry.text == text && entry.action && !removed_) {
                entry.action();
                return true;
            }
        }
        return false;
    }
    // Runs when the item is removed (tests check what has happened by then).
    std::function<void()> onRemove;

    // Every size of the icon, and the largest.
    const std::vector<QImage>& icons() const { return icons_; }
    QImage icon() const { return icons_.empty() ? QImage() : icons_.back(); }
    QStringList menuTexts() const {
        QStringList texts;
        for (const StatusMenuEntry& entry : menu_) texts << entry.text;
        return texts;
    }
    int iconChanges() const { return iconChanges_; }
    const QString& toolTip() const { return toolTip_; }
    const QString& accessibleLabel() const { return accessibleLabel_; }
    const QString& accessibleValue() const { return accessibleValue_; }
    bool removed() const { return removed_; }

private:
    bool shown_ = true;
    bool removed_ = false;
    std::optional<QRect> geometry_;
    std::function<void(StatusClick)> handler_;
    std::vector<QImage> icons_;
    std::vector<StatusMenuEntry> menu_;
    int iconChanges_ = 0;
    QString toolTip_;
    QString accessibleLabel_;
    QString accessibleValue_;
};

}  // namespace tonlark
