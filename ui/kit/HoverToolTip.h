#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <qqmlregistration.h>

namespace tonlark {

// A tooltip that exists only while it is wanted: the kit's tooltip (KitToolTip.qml) is made on
// `target` when `shown` starts to hold and there is a text, and released when either stops. A
// view of many rows and buttons so keeps no tooltip popups until the pointer asks for one. The
// tooltip's own delay still runs from the moment it is made.
// Not final: QML creates its instances through a subclass of its own.
class HoverToolTip : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    explicit HoverToolTip(QObject* parent = nullptr) : QObject(parent) {}
    ~HoverToolTip() override;

    QQuickItem* target() const { return target_; }
    void setTarget(QQuickItem* target);
    QString text() const { return text_; }
    void setText(const QString& text);
    bool shown() const { return shown_; }
    void setShown(bool shown);

    // The tooltip while it exists.
    QObject* tip() const { return tip_; }

signals:
    void targetChanged();
    void textChanged();
    void shownChanged();

private:
    void update();
    void release();

    QPointer<QQuickItem> target_;
    QString text_;
    bool shown_ = false;
    QPointer<QObject> tip_;
};

}  // namespace tonlark
