#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "core/EqualizerSettings.h"
#include "model/AppModel.h"
#include "ui/kit/KitPaintedItem.h"

namespace tonlark {

// The drawing of the equaliser curve (grid, band lines, fill, curve and labels) for the gains it
// is given, and the geometry its handles and drag use. The handles are QML items above it.
// Not final: the QML engine derives from the types it creates.
class EqualizerCurveCanvas : public tonlark::KitPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double low READ low WRITE setLow NOTIFY settingsChanged)
    Q_PROPERTY(double mid READ mid WRITE setMid NOTIFY settingsChanged)
    Q_PROPERTY(double high READ high WRITE setHigh NOTIFY settingsChanged)
    // The band being dragged, -1 for none.
    Q_PROPERTY(int activeBand READ activeBand WRITE setActiveBand NOTIFY activeBandChanged)
    // The centres of the three handles (points in this item).
    Q_PROPERTY(QVariantList handles READ handles NOTIFY handlesChanged)

public:
    explicit EqualizerCurveCanvas(QQuickItem* parent = nullptr);

    double low() const { return settings_.low; }
    double mid() const { return settings_.mid; }
    double high() const { return settings_.high; }
    void setLow(double v);
    void setMid(double v);
    void setHigh(double v);
    int activeBand() const { return activeBand_; }
    void setActiveBand(int band);
    QVariantList handles() const;
    const EqualizerSettings& settings() const { return settings_; }

    // The gains after dragging `band` to `y` (a point of this item): [low, mid, high].
    Q_INVOKABLE QVariantList dragged(int band, double y) const;
    // The gains with `band` reset to 0 dB.
    Q_INVOKABLE QVariantList reset(int band) const;

    void paintContent(QPainter& p, const QRectF& box) const override;

signals:
    void settingsChanged();
    void activeBandChanged();
    void handlesChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void setSettings(const EqualizerSettings& s);
    EqualizerSettings settings_;
    int activeBand_ = -1;
};

// The presets for chips: each {raw, title, low, mid, high}, and which one a setting matches.
// Not final: the QML engine derives from the types it creates.
class EqualizerPresetList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QVariantList presets() const;
    // The raw value of the preset the gains match, or "".
    Q_INVOKABLE QString matching(double low, double mid, double high) const;
};

// One application's equaliser in the workspace, for a curve hosted by a screen that passes the
// model and the application: the gains follow the workspace, and `store` writes new ones.
// Not final: the QML engine derives from the types it creates.
class EqualizerBinding : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QString appID READ appID WRITE setAppID NOTIFY appIDChanged)
    Q_PROPERTY(bool bound READ bound NOTIFY modelChanged)
    Q_PROPERTY(double low READ low NOTIFY settingsChanged)
    Q_PROPERTY(double mid READ mid NOTIFY settingsChanged)
    Q_PROPERTY(double high READ high NOTIFY settingsChanged)

public:
    using QObject::QObject;
    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QString appID() const { return appID_; }
    void setAppID(const QString& id);
    bool bound() const { return model_ != nullptr; }
    double low() const { return settings_.low; }
    double mid() const { return settings_.mid; }
    double high() const { return settings_.high; }

    Q_INVOKABLE void store(double low, double mid, double high);

signals:
    void modelChanged();
    void appIDChanged();
    void settingsChanged();

private:
    void refresh();
    QPointer<AppModel> model_;
    QMetaObject::Connection connection_;
    QString appID_;
    EqualizerSettings settings_;
};

}  // namespace tonlark
