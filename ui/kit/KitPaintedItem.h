#pragma once

#include <QImage>
#include <QMarginsF>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>
#include <vector>

#include "platform/appearance/Appearance.h"
#include "ui/kit/Rgba.h"

class QPainter;

namespace tonlark {

// Base of the kit's hand-drawn items. A subclass paints its box (the item's own rectangle) and may
// paint into a margin around it (`overflow`, for shadows and glows), which a plain painted item cannot.
// The appearance comes from the `appearance` property, or, when that is not set, from the QML engine's
// Theme; any change of it repaints.
// On screen the painting becomes a texture that every item of the window painted alike shares; an
// item whose drawing repeats in its middle (`repeats`) is painted narrower or shorter, and its middle
// column or row is stretched across the rest.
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

    // Where the drawing repeats: every column more than `inset` inside the box's left and right edges
    // is the same (`columns`), and every row more than `inset` inside its top and bottom (`rows`).
    struct Repeats {
        bool columns = false;
        bool rows = false;
        qreal inset = 0;
    };
    virtual Repeats repeats() const { return {}; }

    // What the screen draws at `scale`: a picture (the painting, narrowed where it repeats) and where
    // its pieces go, `source` in the picture's pixels and `target` in device pixels from the
    // overflow's top-left corner. The pieces together cover what renderImage(scale) shows.
    struct Piece {
        QRect source;
        QRect target;
    };
    struct Picture {
        QImage image;
        std::vector<Piece> pieces;
    };
    Picture picture(qreal scale) const;
    // Paints the picture for the window's next frame now, at the window's `scale`, when the item
    // has a size; the frame takes it unless an input changed since. An item that builds its own
    // nodes paints what they draw from, if anything. It may run on another thread while the
    // item's own thread waits for it.
    virtual void paintAhead(qreal scale);

signals:
    void appearanceChanged();
    // After the appearance object or any of its flags changed.
    void lookChanged();

protected:
    // Call after any input changed: repaints.
    void repaint();
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    // Draws the painting from shared textures; an item that builds its own nodes overrides it.
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

    // Sets a field and repaints when the value changed; returns whether it did.
    template <class T, class U>
    bool assign(T& field, const U& value) {
        if (field == value) return false;
        field = value;
        repaint();
        return true;
    }

private:
    // The painting into an image of `pixels`, its box `shrink` smaller than the item.
    QImage paintImage(QSize pixels, qreal scale, QSizeF shrink) const;

    QPointer<Appearance> appearance_;
    QMetaObject::Connection connection_;
    // The picture painted ahead, at its scale.
    std::optional<std::pair<qreal, Picture>> paintedAhead_;
};

}  // namespace tonlark
