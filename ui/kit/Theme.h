#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>

#include "platform/appearance/Appearance.h"
#include "ui/kit/Rgba.h"

class QQmlEngine;
class QJSEngine;

namespace tonlark {

// Makes the shared Appearance object known to QML by its own name, so views and tests can read and
// create one ("Appearance { dark: true }").
struct AppearanceForeign {
    Q_GADGET
    QML_FOREIGN(tonlark::Appearance)
    QML_NAMED_ELEMENT(Appearance)
};

// The kit's theme for views: the appearance being drawn, the palette colours by their palette names,
// the desktop's text colours and the type face. One per QML engine; Kit::install points it at the
// program's Appearance. Every colour property notifies when the appearance changes.
class Theme final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(tonlark::Appearance* appearance READ appearance NOTIFY appearanceChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool increasedContrast READ increasedContrast NOTIFY changed)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentBright READ accentBright NOTIFY changed)
    Q_PROPERTY(QColor accentDeep READ accentDeep NOTIFY changed)
    // Behind selected text, which is white.
    Q_PROPERTY(QColor textSelection READ textSelection NOTIFY changed)
    Q_PROPERTY(QColor caution READ caution NOTIFY changed)
    Q_PROPERTY(QColor cautionFill READ cautionFill NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)
    Q_PROPERTY(QColor idleFill READ idleFill NOTIFY changed)
    Q_PROPERTY(QColor idleFillEnd READ idleFillEnd NOTIFY changed)
    Q_PROPERTY(QColor trackFill READ trackFill NOTIFY changed)
    Q_PROPERTY(QColor trackStroke READ trackStroke NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    // The text styles of Typography, for QML.
    enum TextStyle { Caption2, Caption, Footnote, Subheadline, Callout, Body, Headline, Title3, Title2, Title, LargeTitle };
    Q_ENUM(TextStyle)

    explicit Theme(QObject* parent = nullptr);
    // How QML makes the engine's theme: it starts on the appearance Kit::install gave the engine.
    static Theme* create(QQmlEngine* engine, QJSEngine*);

    // The engine's theme (created on first use); null before the module is known to QML.
    static Theme* of(QQmlEngine* engine);
    // Points the engine's theme, now or when it is made, at `appearance`.
    static void setAppearance(QQmlEngine& engine, Appearance& appearance);

    Appearance* appearance() const { return appearance_; }
    void setAppearance(Appearance* appearance);
    AppearanceFlags flags() const { return appearance_ ? appearance_->flags() : AppearanceFlags{}; }

    bool dark() const { return flags().dark; }
    bool increasedContrast() const { return flags().increasedContrast; }
    bool reduceTransparency() const { return flags().reduceTransparency; }

    QColor accent() const;
    QColor accentBright() const;
    QColor accentDeep() const;
    QColor textSelection() const;
    static Rgba textSelection(const AppearanceFlags& a);
    QColor caution() const;
    QColor cautionFill() const;
    QColor danger() const;
    QColor idleFill() const;
    QColor idleFillEnd() const;
    QColor trackFill() const;
    QColor trackStroke() const;
    QColor primary() const;
    QColor secondary() const;
    QColor tertiary() const;
    QString fontFamily() const;

    // `color` with its opacity multiplied by `opacity` ("accent at 0.12").
    Q_INVOKABLE QColor alpha(const QColor& color, qreal opacity) const;
    // `color` with `delta` added to red, green and blue (a brightness change).
    Q_INVOKABLE QColor brightened(const QColor& color, qreal delta) const;
    // The kit's font in a text style; weight in Font.Weight units, -1 for the style's own weight.
    Q_INVOKABLE QFont font(int style, int weight = -1) const;

signals:
    void appearanceChanged();
    void changed();

private:
    Appearance fallback_;
    QPointer<Appearance> appearance_;
    QMetaObject::Connection connection_;
};

}  // namespace tonlark
