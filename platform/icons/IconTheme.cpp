/*
 * Looks up application icons by name, either in the desktop theme through QIcon or in a map filled
 * by the caller. The desktop variant first extends QIcon's search paths, which the whole
 * application shares, and then remembers for each name asked about whether an icon exists. In both
 * variants image gives a null image for an unknown name.
 */
#include "platform/icons/IconTheme.h"

#include <QDir>
#include <QIcon>
#include <QStandardPaths>

namespace tonlark {

namespace {

void addMissing(QStringList& list, const QStringList& wanted) {
    for (const QString& path : wanted)
        if (!list.contains(path)) list.append(path);
}

}  // namespace

DesktopIconTheme::DesktopIconTheme() {
    QStringList themes;
    themes.append(QDir::homePath() + QStringLiteral("/.icons"));
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        themes.append(data + QStringLiteral("/icons"));
    QStringList paths = QIcon::themeSearchPaths();
    addMissing(paths, themes);
    QIcon::setThemeSearchPaths(paths);
    QStringList fallback = QIcon::fallbackSearchPaths();
    addMissing(fallback, {QStringLiteral("/usr/share/pixmaps")});
    QIcon::setFallbackSearchPaths(fallback);
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("hicolor"));
}

bool DesktopIconTheme::hasIcon(const QString& name) const {
    if (name.isEmpty()) return false;
    // One lookup both finds and inserts; the false is a placeholder, replaced only for a new name,
    // and misses are remembered too.
    const auto [it, added] = known_.try_emplace(name, false);
    if (added) it->second = QIcon::hasThemeIcon(name);
    return it->second;
}

QImage DesktopIconTheme::image(const QString& name, QSize size) const {
    if (!hasIcon(name)) return {};
    return QIcon::fromTheme(name).pixmap(size).toImage();
}

void FixedIconTheme::add(const QString& name, QImage image) { images_[name] = std::move(image); }

bool FixedIconTheme::hasIcon(const QString& name) const { return images_.contains(name); }

QImage FixedIconTheme::image(const QString& name, QSize size) const {
    const auto it = images_.find(name);
    if (it == images_.end()) return {};
    // The proportions are kept, so a 64 by 32 image asked for at 32 by 32 comes out 32 by 16.
    return it->second.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace tonlark
