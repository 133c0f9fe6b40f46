#pragma once

#include <QPalette>

#include "platform/appearance/Appearance.h"

namespace tonlark {

// The application's widget palette, made from the theme, so that what Qt draws with widgets (the
// platform menus, the status item's menu) follows the appearance like the views do.
class ApplicationPalette final {
public:
    static QPalette palette(const AppearanceFlags& a);
    // Gives the application the palette of `appearance` now and after every change of it, for as
    // long as `appearance` lives.
    static void follow(Appearance& appearance);
};

}  // namespace tonlark
