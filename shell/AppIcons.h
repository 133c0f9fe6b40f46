#pragma once

// The icons of applications on the rows: the model names an application's icon ("theme:<name>",
// an image file's path, or "symbol:<name>"), and the rows show the icon theme's image of that
// name, the image file, or the kit's symbol; an icon the theme does not have shows the generic
// application symbol.

#include <QQuickImageProvider>
#include <QString>

namespace tonlark {

class IconTheme;

// Serves "image://appicon/<name>": the icon theme's image of that name.
class AppIconProvider final : public QQuickImageProvider {
public:
    // The theme must outlive the engine the provider serves.
    explicit AppIconProvider(const IconTheme& theme)
        : QQuickImageProvider(QQuickImageProvider::Image), theme_(theme) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
    const IconTheme& theme() const { return theme_; }

private:
    const IconTheme& theme_;
};

// What an application's icon shows: a kit symbol, or (with no symbol) an image address.
struct AppIconAddress final {
    QString symbol;
    QString image;
};

// The icon the model names, as shown in the engine `viewer` lives in (a QML object's); without an
// engine or an icon provider the theme has no images.
AppIconAddress appIconAddress(const QString& icon, const QObject* viewer);

}  // namespace tonlark
