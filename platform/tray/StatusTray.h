#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tonlark {

// How the user reached the status item: the primary click (left click, activation) or the
// secondary one (right click, the context-menu request).
enum class StatusClick { primary, secondary };

// One entry of the item's menu: its text and what choosing it does.
struct StatusMenuEntry {
    QString text;
    std::function<void()> action;
};

// The program's item in the desktop's status area (the tray). The item exists from its creation
// until remove(); what it shows is kept even while the desktop has no status-area host, and is
// shown once one appears. Main thread only.
class StatusTray {
public:
    virtual ~StatusTray() = default;

    // Whether a status-area host shows the item now.
    virtual bool shown() const = 0;
    // The image in the sizes the host picks from (squares at ratio 1), drawn for the panel's
    // colour.
    virtual void setIcon(const std::vector<QImage>& sizes) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // The texts that assistive technology reads for the item.
    virtual void setAccessibleTexts(const QString& label, const QString& value) = 0;
    // Where the item is on the screen, when the host tells.
    virtual std::optional<QRect> geometry() const = 0;
    // The menu the host opens itself (a right click on most panels); replaces the previous one.
    virtual void setMenu(std::vector<StatusMenuEntry> entries) = 0;
    // Called on every click; replaces the previous handler.
    virtual void setClickHandler(std::function<void(StatusClick)> handler) = 0;
    // Takes the item out of the status area for good; clicks are no longer delivered.
    virtual void remove() = 0;
};

}  // namespace tonlark
