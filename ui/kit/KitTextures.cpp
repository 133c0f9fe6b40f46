/*
 * Gives pictures with equal pixels in one window a single shared texture. KitTextures::of hashes
 * the picture and looks on the window's shelf, creating a texture only when no live one is there.
 * The shelves hold weak pointers, so a texture lives as long as its users, such as a
 * KitTextureNode, which keeps a share of each texture its image nodes draw from.
 */
#include "ui/kit/KitTextures.h"

#include <QHash>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

namespace tonlark {

namespace {

// A picture by its pixels: its size and two hashes of its bytes with different seeds.
struct PictureKey {
    size_t first, second;
    int width, height;
    bool operator==(const PictureKey&) const = default;
};

// One hash is enough to choose a bucket; equality still compares all four fields.
struct PictureKeyHash {
    size_t operator()(const PictureKey& k) const { return k.first; }
};

PictureKey keyOf(const QImage& picture) {
    const auto* bits = picture.constBits();
    const auto bytes = size_t(picture.sizeInBytes());
    return {qHashBits(bits, bytes, 0), qHashBits(bits, bytes, 0x9e3779b9u), picture.width(), picture.height()};
}

using Shelf = std::unordered_map<PictureKey, std::weak_ptr<QSGTexture>, PictureKeyHash>;

// Guards `shelves`. sweep does not lock it, so its callers must hold it already; locking again
// there would deadlock.
std::mutex shelvesMutex;
std::map<const QQuickWindow*, Shelf> shelves;

// Forgets textures that are gone, and windows left without any.
void sweep() {
    for (auto it = shelves.begin(); it != shelves.end();) {
        std::erase_if(it->second, [](const auto& entry) { return entry.second.expired(); });
        it = it->second.empty() ? shelves.erase(it) : std::next(it);
    }
}

}  // namespace

std::shared_ptr<QSGTexture> KitTextures::of(QQuickWindow& window, const QImage& picture) {
    const PictureKey key = keyOf(picture);
    std::lock_guard lock(shelvesMutex);
    Shelf& shelf = shelves[&window];
    if (auto it = shelf.find(key); it != shelf.end()) {
        // lock() gives null once the last owner has let go; the stale entry is then swept and
        // replaced below.
        if (std::shared_ptr<QSGTexture> texture = it->second.lock()) return texture;
    }
    std::shared_ptr<QSGTexture> texture(window.createTextureFromImage(picture, QQuickWindow::TextureCanUseAtlas));
    sweep();
    // Looked up afresh because sweep may have erased this window's empty shelf, leaving `shelf`
    // dangling.
    shelves[&window][key] = texture;
    return texture;
}

int KitTextures::count() {
    std::lock_guard lock(shelvesMutex);
    sweep();
    int n = 0;
    for (const auto& [window, shelf] : shelves) n += int(shelf.size());
    return n;
}

// Left to the base destructor, the children would outlive this class's own members, and with them
// the shares in the textures.
KitTextureNode::~KitTextureNode() {
    // The children go first: they draw from the textures.
    while (QSGNode* child = firstChild()) {
        removeChildNode(child);
        delete child;
    }
}

void KitTextureNode::addImage(QQuickWindow& window, const std::shared_ptr<QSGTexture>& texture, const QRectF& source,
                              const QRectF& target, QSGTexture::Filtering filtering) {
    QSGImageNode* node = window.createImageNode();
    node->setTexture(texture.get());
    node->setFiltering(filtering);
    node->setSourceRect(source);
    node->setRect(target);
    appendChildNode(node);
    // The image node was given only a bare pointer, so this share is what keeps the texture alive.
    keep(texture);
}

void KitTextureNode::keep(std::shared_ptr<QSGTexture> texture) {
    // Nine pieces cut from one picture add one entry, not nine.
    if (std::find(textures_.begin(), textures_.end(), texture) == textures_.end()) textures_.push_back(std::move(texture));
}

}  // namespace tonlark
