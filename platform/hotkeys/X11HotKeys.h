#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <map>
#include <memory>
#include <vector>

#include "platform/hotkeys/HotKeys.h"

namespace tonlark {

class X11KeyGrabs;

// The global hot keys of an X display: each chord is a passive grab of its key on the root
// window (with the Caps Lock and Num Lock variants), exclusive as X grabs are. A chord that
// another client has grabbed is refused as `taken`; one whose key the keyboard lacks as
// `unavailable`. Presses arrive through Qt's event loop and are offered to the handlers on a
// later turn of the main thread, the most recently installed first.
class X11HotKeys final : public QObject, public HotKeyService, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // `grabs` must outlive it.
    explicit X11HotKeys(X11KeyGrabs& grabs, QObject* parent = nullptr);
    ~X11HotKeys() override;

    Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, const HotKeyID& id) override;
    void unregisterHotKey(Handle handle) override;
    std::optional<Handle> installHandler(Handler handler) override;
    void removeHandler(Handle handle) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Offers a press with the id to the handlers now; answers whether one handled it.
    bool deliver(const HotKeyID& id);

private:
    struct Registered final {
        std::uint8_t key = 0;
        std::uint16_t modifiers = 0;
        HotKeyID id;
    };

    X11KeyGrabs& grabs_;
    std::map<Handle, Registered> registrations_;
    std::vector<std::pair<Handle, std::shared_ptr<Handler>>> handlers_;
    Handle next_ = 1;
};

}  // namespace tonlark
