#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <string_view>
#include <vector>

namespace tonlark {

// The program's symbols, named as the desktop's symbol set names them ("speaker.wave.2.fill"), drawn
// from SVG files of our own (ui/kit/symbols/<name>.svg, one table below), so the program looks the same
// without any icon theme.
//
// Code writes every symbol name as `Symbol::name("…")` (C++) or `Symbol.name("…")` (QML), or as a literal
// "image://symbol/<name>" address; a test scans the source tree for these forms and checks that each
// name is in the table. A name that reaches the image provider without being in the table draws a
// placeholder and logs a warning.
class Symbol final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Symbol(QObject* parent = nullptr) : QObject(parent) {}

    // Marks a symbol name in C++ code.
    static QString name(const char* symbolName) { return QString::fromLatin1(symbolName); }
    // Marks a symbol name in QML; warns when the table does not have it.
    Q_INVOKABLE QString name(const QString& symbolName) const;

    // The symbol that stands for an output device, chosen from the device's name.
    Q_INVOKABLE QString outputDevice(const QString& deviceName) const;
    // The image address of a symbol drawn in `color`.
    Q_INVOKABLE QString source(const QString& symbolName, const QColor& color) const;

    // Every name in the table, sorted (for QML: Symbol.allNames()).
    static const std::vector<QString>& names();
    Q_INVOKABLE QStringList allNames() const { return QStringList(names().begin(), names().end()); }
    static bool contains(const QString& symbolName);
    // The SVG resource of a symbol in the table.
    static QString resourcePath(const QString& symbolName);
    // Draws a symbol in `color` into an image of `size` pixels; unknown names give a placeholder
    // (an outlined square) and `known` false.
    static QImage render(const QString& symbolName, QSize size, const QColor& color, bool* known = nullptr);
    // The address form: "<name>?color=<aarrggbb>".
    static QString imageId(const QString& symbolName, const QColor& color);
};

// The device-name rules behind Symbol.outputDevice: lower-case the name, then test, in order, whether it
// contains one of the listed texts.
QString outputDeviceSymbol(const QString& deviceName);

// Serves "image://symbol/<name>?color=<aarrggbb>" at the requested size (default 16 × 16).
class SymbolImageProvider final : public QQuickImageProvider {
public:
    SymbolImageProvider() : QQuickImageProvider(QQmlImageProviderBase::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace tonlark
