/*
 * Turns the model's icon string into a symbol or an image address, and serves the theme images
 * behind those addresses. For a theme name, appIconAddress finds the viewer's engine and its
 * AppIconProvider, and asks the theme for the icon before giving out an address; loading that
 * address brings the name back to requestImage.
 */
#include "shell/AppIcons.h"

#include <QFileInfo>
#include <QQmlEngine>
#include <QUrl>
#include <map>

#include "platform/icons/IconTheme.h"

namespace tonlark {

namespace {

constexpr const char* providerName = "appicon";

// An image file the rows can show; each path is looked at once.
bool isImageFile(const QString& path) {
    static std::map<QString, bool> known;
    // A new path starts as false and is then checked; the answer holds for the rest of the
    // process, even if the file changes.
    const auto [it, added] = known.try_emplace(path, false);
    if (added) {
        static const QStringList suffixes{QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("svgz"),
                                          QStringLiteral("xpm"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
        const QFileInfo info(path);
        it->second = info.isAbsolute() && suffixes.contains(info.suffix().toLower()) && info.isFile();
    }
    return it->second;
}

const IconTheme* themeOf(const QObject* viewer) {
    QQmlEngine* engine = viewer ? qmlEngine(viewer) : nullptr;
    if (!engine) return nullptr;
    // The cast gives null both for no provider and for one of another type.
    const auto* provider = dynamic_cast<const AppIconProvider*>(engine->imageProvider(QLatin1String(providerName)));
    return provider ? &provider->theme() : nullptr;
}

}  // namespace

QImage AppIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // A size that is unset or has a zero side becomes 48x48.
    const QSize wanted = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(48, 48);
    const QImage image = theme_.image(id, wanted);
    if (size) *size = image.size();
    return image;
}

AppIconAddress appIconAddress(const QString& icon, const QObject* viewer) {
    AppIconAddress address;
    if (icon.startsWith(QLatin1String("theme:"))) {
        const QString name = icon.mid(6);
        if (const IconTheme* theme = themeOf(viewer); theme && theme->hasIcon(name)) {
            address.image = QStringLiteral("image://") + QLatin1String(providerName) + QLatin1Char('/') + name;
            return address;
        }
    } else if (icon.startsWith(QLatin1String("symbol:"))) {
        address.symbol = icon.mid(7);
    } else if (isImageFile(icon)) {
        address.image = QUrl::fromLocalFile(icon).toString();
        return address;
    }
    // Reached by a theme name without an image, an unusable path and a bare "symbol:".
    if (address.symbol.isEmpty()) address.symbol = QStringLiteral("app");
    return address;
}

}  // namespace tonlark
