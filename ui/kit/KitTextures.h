#pragma once

#include <QImage>
#include <QSGNode>
#include <QSGTexture>
#include <memory>
#include <vector>

class QQuickWindow;
class QSGTexture;

namespace tonlark {

// The textures of the kit's pictures, one for each distinct picture in a window: items that look
// the same (the badges of a list, its cards, the buttons of a row) draw from one texture, and a
// texture goes as soon as the last node drawing from it does. Called on the window's render thread
// (several windows' threads may call at once).
class KitTextures final {
public:
    static std::shared_ptr<QSGTexture> of(QQuickWindow& window, const QImage& picture);
    // The textures alive now across all windows.
    static int count();
};

// A node whose children draw from shared textures; it keeps those textures while it lives. Its
// children are set up before it joins the scene graph: a changed drawing is a new node (the
// software renderer places only the children of a node it already knows).
class KitTextureNode final : public QSGNode {
public:
    ~KitTextureNode() override;
    // Adds a child drawing `source` (pixels of `texture`) over `target` (the item's units).
    void addImage(QQuickWindow& window, const std::shared_ptr<QSGTexture>& texture, const QRectF& source,
                  const QRectF& target, QSGTexture::Filtering filtering);
    void keep(std::shared_ptr<QSGTexture> texture);

private:
    std::vector<std::shared_ptr<QSGTexture>> textures_;
};

}  // namespace tonlark
