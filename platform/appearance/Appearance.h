#pragma once

#include <QObject>

namespace tonlark {

// The three settings of the desktop that change how the interface is drawn.
struct AppearanceFlags {
    bool dark = false;
    bool increasedContrast = false;
    bool reduceTransparency = false;

    friend bool operator==(const AppearanceFlags&, const AppearanceFlags&) = default;
};

// The appearance the interface is drawn in. One object is shared by every view of a window system
// session; the desktop reader (DesktopAppearance) keeps it in step with the user's settings, and tests
// set it directly. Every flag notifies only when it changes; `changed` follows any change.
// Not final: QML creates its instances through a subclass of its own.
class Appearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(bool increasedContrast READ increasedContrast WRITE setIncreasedContrast NOTIFY changed)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY changed)

public:
    explicit Appearance(QObject* parent = nullptr) : QObject(parent) {}
    explicit Appearance(AppearanceFlags flags, QObject* parent = nullptr) : QObject(parent), flags_(flags) {}

    AppearanceFlags flags() const { return flags_; }
    bool dark() const { return flags_.dark; }
    bool increasedContrast() const { return flags_.increasedContrast; }
    bool reduceTransparency() const { return flags_.reduceTransparency; }

    void setFlags(AppearanceFlags flags);
    void setDark(bool on);
    void setIncreasedContrast(bool on);
    void setReduceTransparency(bool on);

signals:
    void changed();

private:
    AppearanceFlags flags_;
};

}  // namespace tonlark
