#include "ui/kit/KitPaintedItem.h"

#include <QPainter>
#include <QQuickPaintedItem>
#include <cmath>

#include "ui/kit/Theme.h"

namespace tonlark {

// The drawing surface: a painted child that covers the item and its overflow.
class KitPaintedItem::Surface final : public QQuickPaintedItem {
public:
    explicit Surface(KitPaintedItem* owner) : QQuickPaintedItem(owner), owner_(owner) {
        setAntialiasing(true);
        setFillColor(Qt::transparent);
        setOpaquePainting(false);
    }
    void paint(QPainter* p) override {
        const QMarginsF m = owner_->overflow();
        p->setRenderHint(QPainter::Antialiasing);
        owner_->paintContent(*p, QRectF(m.left(), m.top(), owner_->width(), owner_->height()));
    }

private:
    KitPaintedItem* owner_;
};

KitPaintedItem::KitPaintedItem(QQuickItem* parent) : QQuickItem(parent), surface_(new Surface(this)) {}

KitPaintedItem::~KitPaintedItem() = default;

void KitPaintedItem::setAppearance(Appearance* appearance) {
    if (appearance == appearance_) return;
    disconnect(connection_);
    appearance_ = appearance;
    if (appearance) {
        connection_ = connect(appearance, &Appearance::changed, this, [this] {
            repaint();
            emit lookChanged();
        });
    }
    emit appearanceChanged();
    repaint();
    emit lookChanged();
}

void KitPaintedItem::componentComplete() {
    QQuickItem::componentComplete();
    if (!appearance_) {
        if (Theme* theme = Theme::of(qmlEngine(this))) {
            setAppearance(theme->appearance());
            // Follow the theme when the program points it at another appearance object.
            connect(theme, &Theme::appearanceChanged, this, [this, theme] { setAppearance(theme->appearance()); });
        }
    }
    place();
}

void KitPaintedItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) repaint();
}

void KitPaintedItem::place() {
    if (nodes_) return;
    const QMarginsF m = overflow();
    surface_->setX(-m.left());
    surface_->setY(-m.top());
    surface_->setWidth(width() + m.left() + m.right());
    surface_->setHeight(height() + m.top() + m.bottom());
}

void KitPaintedItem::repaint() {
    if (nodes_) {
        update();
        return;
    }
    place();
    surface_->update();
}

void KitPaintedItem::drawWithNodes() {
    nodes_ = true;
    surface_->setVisible(false);
    setFlag(ItemHasContents, true);
    update();
}

QImage KitPaintedItem::renderImage(qreal scale) const {
    const QMarginsF m = overflow();
    const QSizeF full(width() + m.left() + m.right(), height() + m.top() + m.bottom());
    QImage image(QSize(int(std::ceil(full.width() * scale)), int(std::ceil(full.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    paintContent(p, QRectF(m.left(), m.top(), width(), height()));
    return image;
}

}  // namespace tonlark
