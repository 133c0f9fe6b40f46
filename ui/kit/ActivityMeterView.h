#pragma once

#include <QString>

#include "ui/kit/KitPaintedItem.h"

namespace tonlark {

// The small segmented level meter beside every audio source: segments lit from the left up to
// `fraction` (0…1, clamped for drawing), teal through amber to red, the last one also lit (red) for a
// recent high input peak. A fixed-size item (its implicit size is the outer size of the variant).
// Accessible as one element with `accessibilityLabel` and `accessibilityValue`.
// Not final: QML creates its instances through a subclass of its own.
class ActivityMeterView : public tonlark::KitPaintedItem {
    Q_OBJECT
    // The QML view ActivityMeterView wraps this drawing with its accessibility.
    QML_NAMED_ELEMENT(ActivityMeterPainter)
    Q_PROPERTY(double fraction READ fraction WRITE setFraction NOTIFY changed)
    Q_PROPERTY(bool highPeak READ highPeak WRITE setHighPeak NOTIFY changed)
    Q_PROPERTY(bool dimmed READ dimmed WRITE setDimmed NOTIFY changed)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel CONSTANT)
    Q_PROPERTY(QString accessibilityValue READ accessibilityValue NOTIFY changed)

public:
    struct Geometry {
        int segments;
        qreal pitch, segmentWidth;
        QSizeF area;  // the drawing area
        qreal paddingH, paddingV;
        QSizeF outer;
        qreal wellRadius;
        QRectF segment(int i) const { return QRectF(paddingH + i * pitch, paddingV, segmentWidth, area.height()); }
    };
    static Geometry geometry(bool compact);

    // Whether segment i of n is lit.
    static bool isLit(int i, int n, double fraction, bool highPeak);
    // How many of n segments the fraction lights (the high-peak segment aside).
    static int litSegments(int n, double fraction);
    // The colour of segment i of n, lit or not.
    static Rgba segmentColor(const AppearanceFlags& a, int i, int n, double fraction, bool highPeak, bool dimmed);
    struct WellStyle {
        Rgba fill;
        Rgba border;
        qreal borderWidth = 0.65;
    };
    static WellStyle well(const AppearanceFlags& a);
    // fraction × 100 truncated toward zero, not clamped; 0 for a value that is not a finite number.
    static long long percent(double fraction);
    static QString accessibilityValue(double fraction, bool highPeak);
    static QString accessibilityLabelText();

    explicit ActivityMeterView(QQuickItem* parent = nullptr);

    double fraction() const { return fraction_; }
    // Repaints only when the lit segments change (a level that moves within a segment redraws
    // nothing); the accessibility value follows every change.
    void setFraction(double f);
    bool highPeak() const { return highPeak_; }
    void setHighPeak(bool on) { if (assign(highPeak_, on)) emit changed(); }
    bool dimmed() const { return dimmed_; }
    void setDimmed(bool on) { if (assign(dimmed_, on)) emit changed(); }
    bool compact() const { return compact_; }
    void setCompact(bool on);
    QString accessibilityLabel() const { return accessibilityLabelText(); }
    QString accessibilityValue() const { return accessibilityValue(fraction_, highPeak_); }

    void paintContent(QPainter& p, const QRectF& box) const override;
    // The unlit and lit pictures of the meter's look.
    void paintAhead(qreal scale) override;
    // The meter drawn with every segment lit, or with none, at `scale` (a fixed-size image shared by
    // every meter of that look).
    static QImage picture(const AppearanceFlags& a, bool compact, bool dimmed, bool lit, qreal scale);
    // Where the lit picture ends for this many lit segments: halfway across the gap after the last
    // of them (it starts at the same place for none).
    static qreal litWidth(const Geometry& g, int lit);

protected:
    // Two textures, the meter unlit and fully lit; a level change only moves the edge between them.
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

signals:
    void changed();

private:
    static void paintMeter(QPainter& p, const QRectF& box, const AppearanceFlags& a, bool compact, double fraction,
                           bool highPeak, bool dimmed);

    double fraction_ = 0;
    bool highPeak_ = false;
    bool dimmed_ = false;
    bool compact_ = false;
};

}  // namespace tonlark
