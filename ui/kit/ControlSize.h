#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tonlark {

// The size class a control is drawn at, as the enclosing layout asks for it.
namespace ControlSize {
Q_NAMESPACE
QML_ELEMENT

enum Value { Mini, Small, Regular, Large, ExtraLarge };
Q_ENUM_NS(Value)

// The four sizes a drawn control distinguishes: extra large draws as large, anything unknown as regular.
inline Value platformSize(int size) {
    switch (size) {
        case Mini:
            return Mini;
        case Small:
            return Small;
        case Large:
        case ExtraLarge:
            return Large;
        default:
            return Regular;
    }
}

// Small and mini controls use the compact metrics.
inline bool isCompact(Value size) { return size == Mini || size == Small; }

}  // namespace ControlSize

}  // namespace tonlark
