#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/eventtap/EventTap.h"

namespace tonlark {

class X11KeyGrabs;

// The media volume keys of an X display as an event tap. While a tap for system-defined events
// is enabled, the volume-up, volume-down and mute keys (XF86AudioRaiseVolume,
// XF86AudioLowerVolume, XF86AudioMute) are grabbed on the root window, and each press, repeat and
// release reaches the tap as the system-defined media-key event of that key (subtype 8; key
// codes 0, 1 and 7). While no such tap is enabled nothing is grabbed, so the desktop's own volume
// keys work. A grabbed key is the program's: X offers no way to hand a grabbed press on, so the
// tap's verdict does not matter. The trust check answers whether the keys can be grabbed (no
// other client holds them).
class X11EventTaps final : public QObject, public EventTapService, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    static constexpr std::uint32_t raiseVolumeKeySym = 0x1008ff13;
    static constexpr std::uint32_t lowerVolumeKeySym = 0x1008ff11;
    static constexpr std::uint32_t muteKeySym = 0x1008ff12;

    // `grabs` must outlive it and its taps.
    explicit X11EventTaps(X11KeyGrabs& grabs, QObject* parent = nullptr);
    ~X11EventTaps() override;

    bool isProcessTrusted(bool prompt) override;
    std::unique_ptr<EventTap> createTap(std::uint64_t mask, Callback callback) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The media-key event of a key code (0 up, 1 down, 7 mute) in its state.
    static TapEvent mediaKeyEvent(int mediaKeyCode, bool down, bool repeat);

private:
    class Tap;
    friend class Tap;
    struct Key final {
        std::uint8_t key = 0;
        int mediaKeyCode = 0;
    };

    // Grabs or lets go of the keys as the enabled taps need them.
    void updateGrabs();
    bool anyTapEnabled() const;

    X11KeyGrabs& grabs_;
    std::vector<Key> keys_;
    std::vector<Tap*> taps_;
    bool grabbed_ = false;
    std::set<std::uint8_t> down_;
};

}  // namespace tonlark
