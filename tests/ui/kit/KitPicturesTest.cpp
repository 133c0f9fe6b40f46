/*
 * These tests check how the kit's painted items reach the screen: as a small picture cut into
 * pieces that are stretched to the item's size, shared as textures between items that look alike,
 * and optionally painted before the frame. The first test compares images directly, with no
 * window. The others load a QuickScene, change items, and read pixels back, with the texture count
 * or a painting counter showing whether work was shared or repeated. Setting properties, painting
 * ahead and reading pixels must stay in that order, since each test is about what happens between
 * them.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <memory>

#include "tests/ui/kit/KitTesting.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitBox.h"
#include "ui/kit/KitTextures.h"
#include "ui/kit/StudioPrimaryButtonStyle.h"
#include "ui/kit/StudioSecondaryButtonStyle.h"
#include "ui/kit/TonlarkHoverRowModifier.h"
#include "ui/kit/TonlarkSurfaceModifier.h"

namespace tonlark {
namespace {

using test::colorNear;
using test::QuickScene;

// The picture's pieces laid out where the screen draws them, each pixel repeated as it stands.
QImage composed(const KitPaintedItem::Picture& picture, QSize size) {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // Source mode copies pixels with their alpha and does not blend them, so translucent parts
    // arrive unchanged and can be compared with the whole painting.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const auto& piece : picture.pieces) p.drawImage(piece.target, picture.image, piece.source);
    return out;
}

// Returns the largest gap in any channel of any pixel. Different sizes return 256, one more than
// two 8-bit channels can differ, so no tolerance accepts them. Rows are read as raw 32-bit pixels,
// so both images must have such a format.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    if (a.size() != b.size()) return 256;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max({worst, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                              std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
        }
    }
    return worst;
}

TEST(KitPaintedItem, TheStretchedPiecesOnScreenMatchTheWholePainting) {
    // narrower and shorter say in which directions the picture should be smaller than the full
    // painting, so a case also fails if stretching is quietly given up.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<KitPaintedItem>()> make;
        QSizeF size;
        bool narrower, shorter;
    };
    // Each helper returns a factory and not an item, because every scale needs a new one. The
    // inner lambda captures by value, as the arguments are gone when it runs.
    const auto surface = [](bool elevated, qreal radius) {
        return [=] {
            auto s = std::make_unique<TonlarkSurfaceModifier>();
            s->setElevated(elevated);
            s->setCornerRadius(radius);
            return std::unique_ptr<KitPaintedItem>(std::move(s));
        };
    };
    const auto box = [](qreal radius, qreal border) {
        return [=] {
            auto b = std::make_unique<KitBox>();
            b->setColor(QColor(20, 150, 140, 200));
            b->setBorderColor(QColor(0, 80, 70));
            b->setBorderWidth(border);
            b->setCornerRadius(radius);
            return std::unique_ptr<KitPaintedItem>(std::move(b));
        };
    };
    const auto row = [](bool mirrored) {
        return [=] {
            auto r = std::make_unique<TonlarkHoverRowModifier>();
            r->setSelected(true);
            r->setShowsAccentBar(true);
            r->setMirrored(mirrored);
            r->setCornerRadius(8);
            return std::unique_ptr<KitPaintedItem>(std::move(r));
        };
    };
    // Rounded ends can't be stretched, only what lies between them. The capsule's ends fill its
    // height, so it saves width alone, the upright one saves height alone, and a 20 × 20 box with
    // radius 6 saves neither. The fractional sizes make edges fall between pixels.
    const Case cases[] = {
        {"elevated card", surface(true, 13), {300.5, 180}, true, false},
        {"flat card", surface(false, 10), {211, 64.25}, true, false},
        {"bordered box", box(6, 2), {140.3, 41.7}, true, true},
        {"capsule", box(-1, 1), {120, 14.3}, true, false},
        {"upright capsule", box(-1, 0), {12, 90}, false, true},
        {"box too small to stretch", box(6, 1), {20, 20}, false, false},
        {"selected row", row(false), {320, 44.5}, true, true},
        {"selected row, right to left", row(true), {320, 44.5}, true, true},
        {"primary button", [] { return std::unique_ptr<KitPaintedItem>(std::make_unique<StudioPrimaryButtonStyle>()); },
         {96.6, 28}, true, false},
        {"secondary button", [] { return std::unique_ptr<KitPaintedItem>(std::make_unique<StudioSecondaryButtonStyle>()); },
         {88, 26.5}, true, false},
    };
    for (const Case& c : cases) {
        // At 1.5 even whole sizes can end between pixels, which the integer scales would not show.
        for (const qreal scale : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.what << " at scale " << scale);
            auto item = c.make();
            item->setSize(c.size);
            const QImage whole = item->renderImage(scale);
            const KitPaintedItem::Picture picture = item->picture(scale);
            // Equality in both directions: a picture that shrinks where it should not is an error
            // as well.
            EXPECT_EQ(picture.image.width() < whole.width(), c.narrower);
            EXPECT_EQ(picture.image.height() < whole.height(), c.shorter);
            // Two levels out of 255 leave room for rounding, but not for a seam or a shifted edge.
            EXPECT_LE(largestDifference(composed(picture, whole.size()), whole), 2);
        }
    }
}

TEST(KitPaintedItem, ItemsThatLookAlikeDrawFromOneTextureWhileTheyAreShown) {
    {
        // The scene sits in its own block so that it is destroyed before the last check, which
        // expects its textures to be gone.
        QuickScene scene;
        auto* root = scene.load(R"(
            Row {
                spacing: 4
                component Teal: KitBox { width: 60; height: 30; cornerRadius: 6; color: "#208f86" }
                Teal { objectName: "box0" }
                Teal { objectName: "box1" }
                Teal { objectName: "box2" }
                Teal { objectName: "box3" }
                Teal { objectName: "box4" }
                KitBox { objectName: "other"; width: 60; height: 30; cornerRadius: 6; color: "#c0392b" }
            })");
        ASSERT_TRUE(root);
        const QPointF inFirst = QuickScene::centre(scene.find("box0"));
        const QPointF inLast = QuickScene::centre(scene.find("box4"));
        const QPointF inOther = QuickScene::centre(scene.find("other"));
        EXPECT_TRUE(colorNear(scene.pixel(inFirst), QColor("#208f86")));
        EXPECT_TRUE(colorNear(scene.pixel(inLast), QColor("#208f86")));
        EXPECT_TRUE(colorNear(scene.pixel(inOther), QColor("#c0392b")));
        // Six boxes have two distinct looks, so two textures are enough. The count is read after
        // the pixels, once the boxes have been drawn.
        EXPECT_EQ(KitTextures::count(), 2);

        // A box that changes its look after it was first drawn shows the new one.
        scene.find("box4")->setProperty("color", QColor("#c0392b"));
        scene.find("box0")->setProperty("color", QColor(Qt::transparent));
        EXPECT_TRUE(colorNear(scene.pixel(inLast), QColor("#c0392b")));
        // A transparent box lets the white window show through.
        EXPECT_TRUE(colorNear(scene.pixel(inFirst), Qt::white));
        scene.find("box0")->setProperty("color", QColor("#c0392b"));
        EXPECT_TRUE(colorNear(scene.pixel(inFirst), QColor("#c0392b")));
        EXPECT_TRUE(colorNear(scene.pixel(inOther), QColor("#c0392b")));
        EXPECT_TRUE(colorNear(scene.pixel(QuickScene::centre(scene.find("box2"))), QColor("#208f86")));
        // Now boxes 0 and 4 share the red texture with "other", and 1 to 3 keep the teal one; the
        // transparent look has left nothing behind.
        EXPECT_EQ(KitTextures::count(), 2);
    }
    EXPECT_EQ(KitTextures::count(), 0);
}

// A box that counts its paintings.
class CountedBox final : public KitBox {
public:
    // Counts, then paints as a KitBox does, so the pixels stay comparable. The method is const,
    // which is why the counter is mutable.
    void paintContent(QPainter& p, const QRectF& box) const override {
        ++paintings;
        KitBox::paintContent(p, box);
    }
    mutable int paintings = 0;
};

TEST(KitPaintedItem, APicturePaintedAheadIsDrawnUnlessTheItemChangedSince) {
    QuickScene scene;
    ASSERT_TRUE(scene.load("Item { width: 120; height: 60 }"));
    auto* box = new CountedBox;
    box->setParentItem(scene.root());
    box->setSize(QSizeF(100, 40));
    box->setColor(QColor("#208f86"));
    // The point is taken once, at (50, 20), and stays inside the box at the larger sizes used
    // later.
    const QPointF inside = QuickScene::centre(box);
    EXPECT_TRUE(colorNear(scene.pixel(inside), QColor("#208f86")));
    EXPECT_EQ(box->paintings, 1);

    // Painted ahead of the frame, and drawn from that painting.
    box->setColor(QColor("#c0392b"));
    Kit::paintAhead(scene.window());
    // The painting happens in this call, before a frame is asked for.
    EXPECT_EQ(box->paintings, 2);
    EXPECT_TRUE(colorNear(scene.pixel(inside), QColor("#c0392b")));
    // Still 2: the frame used the finished picture. A third painting would mean that painting
    // ahead saved nothing.
    EXPECT_EQ(box->paintings, 2);

    // Changed after it was painted ahead: the frame shows the change.
    Kit::paintAhead(scene.window());
    box->setColor(QColor("#2c3e50"));
    EXPECT_TRUE(colorNear(scene.pixel(inside), QColor("#2c3e50")));
    box->setSize(QSizeF(110, 50));
    Kit::paintAhead(scene.window());
    // The picture ready at this point is for 110 × 50. The sampled (115, 55) lies outside that
    // area, so it has the colour only if the box was painted again at its new size.
    box->setSize(QSizeF(120, 60));
    EXPECT_TRUE(colorNear(scene.pixel(QPointF(115, 55)), QColor("#2c3e50")));
}

TEST(KitPaintedItem, ManyPicturesPaintedAheadTogetherEachShowTheirOwnItem) {
    QuickScene scene;
    auto* root = scene.load(R"(
        Grid {
            columns: 8
            Repeater {
                model: 32
                KitBox { width: 20; height: 20; cornerRadius: 4; color: "#208f86" }
            }
        })");
    ASSERT_TRUE(root);
    std::vector<KitBox*> boxes;
    // The Repeater is itself a child item of the grid, so the cast is needed to leave it out.
    for (QQuickItem* child : root->childItems()) {
        if (auto* box = qobject_cast<KitBox*>(child)) boxes.push_back(box);
    }
    ASSERT_EQ(boxes.size(), 32u);
    // Gives each box its own colour: red climbs and blue falls by 8 per box, staying within 0 to
    // 255 up to index 31. A picture that ended up on the wrong box would show.
    const auto colour = [](int i) { return QColor(8 * i, 200, 255 - 8 * i); };
    for (int i = 0; i < 32; ++i) boxes[i]->setColor(colour(i));
    Kit::paintAhead(scene.window());
    // One frame serves all the comparisons, so the boxes are judged as they were drawn together.
    const QImage frame = scene.grab();
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(colorNear(frame.pixelColor(QuickScene::centre(boxes[i]).toPoint()), colour(i)));
    }
}

TEST(KitPaintedItem, PaintingAheadPlacesTheItemsOfLayoutsFirst) {
    QuickScene scene;
    auto* root = scene.load(R"(
        Item {
            width: 240; height: 40
            ColumnLayout {
                objectName: "column"
                width: 100
                KitBox {
                    objectName: "box"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 30
                    color: "#208f86"
                }
            }
        })");
    ASSERT_TRUE(root);
    // A layout resizes its children later, not at once, so the box still has its old width when
    // painting ahead begins.
    scene.find("column")->setProperty("width", 200);
    Kit::paintAhead(scene.window());
    // Checked before a pixel is read, because drawing a frame would run the layout too and hide
    // whether painting ahead did it. The point (150, 15) then lies beyond the old width of 100.
    EXPECT_EQ(scene.find("box")->width(), 200);
    EXPECT_TRUE(colorNear(scene.pixel(QPointF(150, 15)), QColor("#208f86")));
}

}  // namespace
}  // namespace tonlark
