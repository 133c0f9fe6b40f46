#pragma once

// Accessibility of the faders: each fader describes itself through closures, and one interface
// class, made by a factory installed with Qt's accessibility, answers for both.

#include <QString>
#include <functional>

class QObject;

namespace tonlark::fader {

struct AccessHooks {
    std::function<QString()> label;
    std::function<QString()> valueText;
    std::function<double()> value;
    std::function<double()> minimum;
    std::function<double()> maximum;
    std::function<double()> stepSize;
    // Change the value by one step; each reports whether the fader took the action (false while
    // disabled).
    std::function<bool()> increment;
    std::function<bool()> decrement;
    // Sets the value as a user change would.
    std::function<bool(double)> setValue;
};

// Installs the factory once per process; the faders call it when they are made.
void installAccessibility();

// Tell assistive technology, when it listens, that a fader's value or name changed.
void announceValue(QObject* fader, double value);
void announceName(QObject* fader);

}  // namespace tonlark::fader
