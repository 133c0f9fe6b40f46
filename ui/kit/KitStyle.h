#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "platform/appearance/Appearance.h"

namespace tonlark {

// Base of the kit's non-visual style objects: they turn a view's inputs and the appearance into the
// colours and sizes its QML draws with. `changed` follows any input or appearance change.
class KitStyle : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(tonlark::Appearance* appearance READ appearance WRITE setAppearance NOTIFY changed)

public:
    explicit KitStyle(QObject* parent = nullptr) : QObject(parent) {}

    Appearance* appearance() const { return appearance_; }
    void setAppearance(Appearance* a) {
        if (a == appearance_) return;
        disconnect(connection_);
        appearance_ = a;
        if (a) connection_ = connect(a, &Appearance::changed, this, &KitStyle::changed);
        emit changed();
    }
    AppearanceFlags flags() const { return appearance_ ? appearance_->flags() : AppearanceFlags{}; }

signals:
    void changed();

protected:
    template <class T, class U>
    void assign(T& field, const U& value) {
        if (field == value) return;
        field = value;
        emit changed();
    }

private:
    QPointer<Appearance> appearance_;
    QMetaObject::Connection connection_;
};

}  // namespace tonlark
