#include "ui/kit/KitPaintedItem.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>
#include <array>
#include <cmath>

#include "ui/kit/KitTextures.h"
#include "ui/kit/Theme.h"

namespace tonlark {

namespace {

// One axis of a picture: how many pixels it has, and, when its middle repeats, the pixel drawn
// `stretch` pixels wider than it is to make up the full length.
struct Span {
    int picture;
    int cut = 0;
    int stretch = 0;
};

// The full length is `full` pixels; the drawing repeats beyond `lead` pixels from its start and
// `trail` from its end. Three repeating pixels are kept in the picture, the middle one stretched,
// so the smoothing between neighbouring pixels only ever mixes equal ones.
Span span(int full, bool repeats, qreal lead, qreal trail) {
    if (!repeats) return {full};
    const int before = int(std::ceil(lead)) + 1, after = int(std::ceil(trail)) + 1;
    const int spare = full - before - after - 3;
    if (spare <= 0) return {full};
    return {full - spare, before + 1, spare};
}

// The pieces of one axis: {source start, source length, target start, target length}.
std::vector<std::array<int, 4>> pieces(const Span& s) {
    if (s.stretch == 0) return {{0, s.picture, 0, s.picture}};
    return {{0, s.cut, 0, s.cut},
            {s.cut, 1, s.cut, 1 + s.stretch},
            {s.cut + 1, s.picture - s.cut - 1, s.cut + 1 + s.stretch, s.picture - s.cut - 1}};
}

bool isClear(const QImage& image) {
    const auto* bits = image.constBits();
    return std::all_of(bits, bits + image.sizeInBytes(), [](uchar b) { return b == 0; });
}

}  // namespace

KitPaintedItem::KitPaintedItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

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
}

void KitPaintedItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) repaint();
}

void KitPaintedItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged) repaint();
}

void KitPaintedItem::repaint() {
    paintedAhead_.reset();
    update();
}

void KitPaintedItem::paintAhead(qreal scale) {
    if (width() <= 0 || height() <= 0) return;
    paintedAhead_.emplace(scale, picture(scale));
}

KitPaintedItem::Picture KitPaintedItem::picture(qreal scale) const {
    const QMarginsF m = overflow();
    const QSizeF full(width() + m.left() + m.right(), height() + m.top() + m.bottom());
    const Repeats r = repeats();
    const Span x = span(int(std::ceil(full.width() * scale)), r.columns, (m.left() + r.inset) * scale,
                        (m.right() + r.inset) * scale);
    const Span y = span(int(std::ceil(full.height() * scale)), r.rows, (m.top() + r.inset) * scale,
                        (m.bottom() + r.inset) * scale);
    Picture out;
    if (x.picture <= 0 || y.picture <= 0) return out;
    out.image = paintImage(QSize(x.picture, y.picture), scale, QSizeF(x.stretch / scale, y.stretch / scale));
    for (const auto& [sy, sh, ty, th] : pieces(y)) {
        for (const auto& [sx, sw, tx, tw] : pieces(x)) out.pieces.push_back({{sx, sy, sw, sh}, {tx, ty, tw, th}});
    }
    return out;
}

QSGNode* KitPaintedItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* w = window();
    std::optional<std::pair<qreal, Picture>> ahead = std::exchange(paintedAhead_, std::nullopt);
    Picture pic;
    if (w && width() > 0 && height() > 0) {
        const qreal scale = w->effectiveDevicePixelRatio();
        pic = ahead && ahead->first == scale ? std::move(ahead->second) : picture(scale);
    }
    if (pic.image.isNull() || isClear(pic.image)) {
        delete old;
        return nullptr;
    }
    // The texture is taken before the old node lets go of it, so an unchanged look keeps it.
    const std::shared_ptr<QSGTexture> texture = KitTextures::of(*w, pic.image);
    delete old;
    const qreal scale = w->effectiveDevicePixelRatio();
    auto* node = new KitTextureNode;
    const QMarginsF m = overflow();
    const QPointF origin(-m.left(), -m.top());
    // With OpenGL every piece is smoothed alike: at a position between device pixels a stretched
    // piece drawn without smoothing lands on other pixels than its smoothed neighbours, and their
    // edges show a step (its pixel has equal ones on both sides, so smoothing mixes nothing in).
    // The software renderer smooths a stretched piece on its own and shows the step instead.
    const bool software = w->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    for (const Piece& piece : pic.pieces) {
        const QRectF target = piece.target.toRectF();
        const bool stretched = piece.source.size() != piece.target.size();
        node->addImage(*w, texture, piece.source.toRectF(), QRectF(origin + target.topLeft() / scale, target.size() / scale),
                       stretched && software ? QSGTexture::Nearest : QSGTexture::Linear);
    }
    return node;
}

QImage KitPaintedItem::renderImage(qreal scale) const {
    const QMarginsF m = overflow();
    const QSizeF full(width() + m.left() + m.right(), height() + m.top() + m.bottom());
    return paintImage(QSize(int(std::ceil(full.width() * scale)), int(std::ceil(full.height() * scale))), scale, QSizeF(0, 0));
}

QImage KitPaintedItem::paintImage(QSize pixels, qreal scale, QSizeF shrink) const {
    const QMarginsF m = overflow();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    paintContent(p, QRectF(m.left(), m.top(), width() - shrink.width(), height() - shrink.height()));
    return image;
}

}  // namespace tonlark
