#pragma once

// The observation pattern of the observable models (library/, model/).
//
// An observable model is a final QObject confined to the main thread. Each observable field
//  - is a private member `field_`, read through `field()` (returning a const reference or a
//    small value), and exposed as `Q_PROPERTY(Type field READ field NOTIFY fieldUpdated)`;
//  - has its own argument-less NOTIFY signal `fieldUpdated()`. The suffix is "Updated", not
//    Qt's usual "Changed", because the models have callback fields named "...Changed";
//  - is written only through `assignAndNotify`, which stores a value equal to the current one
//    (compared whole with ==) silently and emits the signal only on a real change. The few
//    fields that notify on every assignment say so where they are declared.
// Types that have commas in their name get a class-scoped alias, so that moc reads them.

#include <utility>

namespace tonlark {

// Stores `value` into `field` and emits `(object->*signal)()` when it differs from the value
// before. Returns whether it changed.
template <class Object, class T, class U>
bool assignAndNotify(Object& object, T& field, U&& value, void (Object::*signal)()) {
    if (field == value) return false;
    field = std::forward<U>(value);
    (object.*signal)();
    return true;
}

}  // namespace tonlark
