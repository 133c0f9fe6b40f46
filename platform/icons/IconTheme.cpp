#include "platform/icons/IconTheme.h"

#include <QIcon>

namespace tonlark {

bool DesktopIconTheme::hasIcon(const QString& name) const {
    if (name.isEmpty()) return false;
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
    return it->second.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace tonlark
