#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tonlark {

// The mixer window's value texts, for its QML: each forwards to the card that owns the rule.
class WindowFormats final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static WindowFormats* create(QQmlEngine*, QJSEngine*) { return new WindowFormats; }

    // An equaliser gain, "+2.5 dB".
    Q_INVOKABLE QString gain(double dB) const;
    // Whether an equaliser gain reads as flat (drawn dimmed).
    Q_INVOKABLE bool gainIsNeutral(double dB) const;
    // "Center", "35 percent left", "5 percent right".
    Q_INVOKABLE QString balance(double balance) const;

private:
    WindowFormats() = default;
};

}  // namespace tonlark
