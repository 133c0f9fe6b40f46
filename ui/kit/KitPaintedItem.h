#pragma once

#include <QImage>
#include <QMarginsF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "platform/appearance/Appearance.h"
#include "ui/kit/Rgba.h"

class QPainter;

namespace tonlark {

// Base of the kit's hand-drawn items. A subclass paints its box (the item's own rectangle) and may
// paint into a margin around it (`overflow`, for shadows and glows), which a plain painted item cannot.
// The appearance comes from the `appearance` property, or, when that is not set, from the QML engine's
// Theme; any change of it repaints.
class KitPaintedItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(tonlark::Appearance* appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)

public:
    explicit KitPaintedItem(QQuickItem* parent = nullptr);
    ~KitPaintedItem() override;

    Appearance* appearance() const { return appearance_; }
    void setAppearance(Appearance* appearance);
    AppearanceFlags flags() const { return appearance_ ? appearance_->flags() : AppearanceFlags{}; }

    // Room painted outside the box on each side.
    virtual QMarginsF overflow() const { return {}; }
    // Draws the item (box and overflow) into an image at `scale`; the box starts at the overflow's
    // top-left corner. Lets tests read the drawing without a window.
    QImage renderImage(qreal scale = 1) const;
    // Paints the box `box` (with room for the overflow around it) with `p`.
    virtual void paintContent(QPainter& p, const QRectF& box) const = 0;

signals:
    void appearanceChanged();
    // After the appearance object or any of its flags changed.
    void lookChanged();

protected:
    // Call after any input changed: repaints, and re-places the drawing surface when the overflow moved.
    void repaint();
    // For an item that changes many times a second: it builds its own scene-graph nodes
    // (updatePaintNode) instead of painting an image; paintContent still serves renderImage.
    void drawWithNodes();
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

    // Sets a field and repaints when the value changed; returns whether it did.
    template <class T, class U>
    bool assign(T& field, const U& value) {
        if (field == value) return false;
        field = value;
        repaint();
        return true;
    }

private:
    class Surface;
    void place();

    Surface* surface_;
    bool nodes_ = false;
    QPointer<Appearance> appearance_;
    QMetaObject::Connection connection_;
};

}  // namespace tonlark
