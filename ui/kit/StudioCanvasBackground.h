#pragma once

#include "ui/kit/KitPaintedItem.h"

namespace tonlark {

// The canvas that fills the panel and the windows behind their content: a base colour and, unless
// transparency is reduced or contrast increased, a faint teal glow from the top centre.
// Not final: QML creates its instances through a subclass of its own.
class StudioCanvasBackground : public tonlark::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    struct Style {
        Rgba base;
        bool glow = false;
        Rgba glowColor;  // the glow's inner colour; it fades to clear
        qreal glowStartRadius = 10;
        qreal glowEndRadius = 340;
    };
    static Style style(const AppearanceFlags& a);

    explicit StudioCanvasBackground(QQuickItem* parent = nullptr) : KitPaintedItem(parent) {}
    void paintContent(QPainter& p, const QRectF& box) const override;
    // The glow's picture is a fraction of the canvas and made with its nodes.
    void paintAhead(qreal) override {}

protected:
    // The base colour as one rectangle and the glow from a picture of its own extent, shared by
    // every canvas of the window.
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    static void paintGlow(QPainter& p, const QRectF& box, const Style& s);
};

}  // namespace tonlark
