#pragma once

#include <QMetaObject>
#include <QPointer>
#include <functional>

#include "platform/appearance/Appearance.h"
#include "ui/kit/FaderDrawing.h"

namespace tonlark::fader {

// The colours both faders draw with, taken from the palette for an appearance.
FaderColors paletteColors(const AppearanceFlags& a);

// Keeps a fader drawing in the palette of the appearance it is pointed at.
class FaderTheme final {
public:
    Appearance* appearance() const { return appearance_; }
    // Points at `a` (null: the light appearance); `repaint` runs whenever the appearance changes.
    // Returns whether the object changed.
    bool set(Appearance* a, QObject* context, std::function<void()> repaint);
    FaderColors colors() const { return paletteColors(appearance_ ? appearance_->flags() : AppearanceFlags{}); }

private:
    QPointer<Appearance> appearance_;
    QMetaObject::Connection connection_;
};

}  // namespace tonlark::fader
