#pragma once

namespace tonlark::kit {

// Makes every Qt Quick item that assistive technology sees report what its enabled state
// shows: an item that is disabled, by itself or by an enclosing item, reads as disabled and
// offers no actions; a kit control reads as the role it declares. Qt Quick's own accessible items
// never report the disabled state. Installs its factory once
// per process; the faders keep their own interface.
void installAccessibility();

}  // namespace tonlark::kit
