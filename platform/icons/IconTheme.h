#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <map>

namespace tonlark {

// Images of applications by their icon names, as a desktop entry's Icon or a stream's
// application.icon-name give them. Main thread.
class IconTheme {
public:
    virtual ~IconTheme() = default;
    // The theme has an image of that name.
    virtual bool hasIcon(const QString& name) const = 0;
    // The image of that name at about that size; a null image when there is none.
    virtual QImage image(const QString& name, QSize size) const = 0;
};

// The desktop's icon theme (the freedesktop icon themes under the data folders, hicolor last).
// Whether a name is in it is looked up once per name: the theme is not read again for a row
// that shows again, or at every change of the row.
class DesktopIconTheme final : public IconTheme {
public:
    // Makes sure the application's icon lookup searches every place freedesktop icon themes live
    // ($XDG_DATA_HOME and $XDG_DATA_DIRS "icons", ~/.icons, and /usr/share/pixmaps for unthemed
    // icons), and a theme ("hicolor") where the platform names none.
    DesktopIconTheme();
    bool hasIcon(const QString& name) const override;
    QImage image(const QString& name, QSize size) const override;

private:
    mutable std::map<QString, bool> known_;
};

// Icons the caller gives, by name; every other name is none.
class FixedIconTheme final : public IconTheme {
public:
    void add(const QString& name, QImage image);
    bool hasIcon(const QString& name) const override;
    QImage image(const QString& name, QSize size) const override;

private:
    std::map<QString, QImage> images_;
};

}  // namespace tonlark
