/*
 * Draws named symbols in a requested colour and size, and picks a symbol for an output device from
 * its name. QML obtains a URL from source(), which packs name and colour into one id; the image
 * provider takes that id apart and hands the pieces to render(). Names are checked against the
 * table before a file is opened, and a failure gives a placeholder picture and a warning instead
 * of an empty image. The sorted name list, built on first use, is the only state kept between
 * calls.
 */
#include "ui/kit/Symbol.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrlQuery>
#include <algorithm>
#include <array>

namespace tonlark {

namespace {

// Every symbol the program draws. A new name needs a file ui/kit/symbols/<name>.svg (24 × 24, black
// on transparent; the colour is applied when drawing) and a line here.
constexpr std::array table{
    "airpodsmax",
    "airpodspro",
    "app",
    "arrow.clockwise",
    "arrow.down.circle",
    "arrow.triangle.2.circlepath",
    "arrow.triangle.branch",
    "arrow.up.right",
    "arrow.uturn.backward",
    "bell.fill",
    "checkmark",
    "checkmark.circle",
    "checkmark.circle.fill",
    "chevron.down",
    "chevron.left",
    "chevron.right",
    "chevron.up.chevron.down",
    "circle",
    "clock",
    "clock.arrow.circlepath",
    "command",
    "cpu",
    "desktopcomputer",
    "display",
    "doc.on.doc",
    "dot.radiowaves.left.and.right",
    "eject",
    "ellipsis",
    "ellipsis.circle",
    "exclamationmark.triangle",
    "exclamationmark.triangle.fill",
    "eye.slash",
    "folder",
    "folder.badge.plus",
    "folder.fill",
    "gamecontroller.fill",
    "gearshape",
    "gearshape.fill",
    "globe",
    "hand.raised",
    "headphones",
    "hifispeaker.2",
    "hifispeaker.fill",
    "homepod.fill",
    "info.circle",
    "iphone",
    "laptopcomputer",
    "list.bullet.indent",
    "lock.shield",
    "macwindow",
    "magnifyingglass",
    "mic.fill",
    "music.note",
    "pause.circle.fill",
    "pause.fill",
    "pencil",
    "person.wave.2.fill",
    "phone.down.fill",
    "phone.fill",
    "pin",
    "pin.slash",
    "play.fill",
    "plus",
    "point.3.connected.trianglepath.dotted",
    "questionmark.circle",
    "rectangle.compress.vertical",
    "sidebar.trailing",
    "slider.horizontal.3",
    "slider.vertical.3",
    "sparkles",
    "speaker.slash",
    "speaker.slash.fill",
    "speaker.wave.2",
    "speaker.wave.2.fill",
    "speaker.wave.3",
    "square.grid.2x2",
    "square.stack",
    "square.stack.fill",
    "stethoscope",
    "stop.fill",
    "timer",
    "trash",
    "waveform",
    "waveform.badge.mic",
    "waveform.badge.plus",
    "waveform.path.ecg",
    "waveform.slash",
    "xmark",
    "xmark.circle.fill",
    "xmark.octagon.fill",
};

// Draws a hollow square in the wanted colour, sized from the shorter side. At 16 × 16 the pen is
// about 1.3 wide and the square starts at 3.2 with sides of 9.6; below 12 the pen is held at 1.
QImage placeholder(QSize size, const QColor& color) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(size.width(), size.height());
    p.setPen(QPen(color, std::max<qreal>(1, s / 12)));
    p.drawRect(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6));
    return image;
}

}  // namespace

QString Symbol::name(const QString& symbolName) const {
    // An unknown name is still returned unchanged, so the caller's image later shows the
    // placeholder.
    if (!contains(symbolName)) qWarning("Unknown symbol \"%s\"", qPrintable(symbolName));
    return symbolName;
}

QString Symbol::outputDevice(const QString& deviceName) const { return outputDeviceSymbol(deviceName); }

QString Symbol::source(const QString& symbolName, const QColor& color) const {
    // Needs SymbolImageProvider to be registered with the QML engine under the name "symbol"; Qt
    // passes it the part after that prefix.
    return QStringLiteral("image://symbol/") + imageId(symbolName, color);
}

const std::vector<QString>& Symbol::names() {
    // Built once, even when several threads ask first. Sorting here gives contains() the order its
    // binary search needs, so the table itself may be in any order.
    static const std::vector<QString> sorted = [] {
        std::vector<QString> v;
        for (const char* n : table) v.push_back(QString::fromLatin1(n));
        std::sort(v.begin(), v.end());
        return v;
    }();
    return sorted;
}

bool Symbol::contains(const QString& symbolName) {
    const auto& v = names();
    return std::binary_search(v.begin(), v.end(), symbolName);
}

QString Symbol::resourcePath(const QString& symbolName) {
    return QStringLiteral(":/qt/qml/Tonlark/Kit/symbols/") + symbolName + QStringLiteral(".svg");
}

// Sets known to true only when the name is in the table and its file loads; a listed name with a
// missing or broken file counts as unknown.
QImage Symbol::render(const QString& symbolName, QSize size, const QColor& color, bool* known) {
    // isEmpty() holds when either side is zero or less, so 0 × 24 becomes 16 × 16 here.
    // requestImage() fills in a missing side beforehand.
    if (size.isEmpty()) size = QSize(16, 16);
    const bool inTable = contains(symbolName);
    if (known) *known = false;
    if (!inTable) return placeholder(size, color);
    QSvgRenderer renderer(resourcePath(symbolName));
    if (!renderer.isValid()) return placeholder(size, color);
    if (known) *known = true;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Keep the drawing square and centred in the image.
    const qreal side = std::min(size.width(), size.height());
    // For a 30 × 20 image the side is 20 and the drawing starts at x 5, y 0.
    renderer.render(&p, QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side));
    // SourceIn keeps the coverage of what is already drawn and replaces its colour, so the black
    // drawing acts as a mask. It must follow the rendering; on the still transparent image the
    // fill would leave nothing.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    return image;
}

QString Symbol::imageId(const QString& symbolName, const QColor& color) {
    // HexArgb yields #aarrggbb. The # is cut off because it would start a fragment in the URL, and
    // requestImage() puts it back. Opaque red on "folder" gives folder?color=ffff0000.
    return symbolName + QStringLiteral("?color=") + color.name(QColor::HexArgb).mid(1);
}

// Matches parts of the lower-cased name, so the texts below must be lower case. The first match
// wins, which makes the order matter: "airpods max" has to come before "airpods", and a name
// holding both "imac" and "display" gets the display symbol. A name without a match, or an empty
// one, gets the speaker.
QString outputDeviceSymbol(const QString& deviceName) {
    const QString n = deviceName.toLower();
    auto has = [&](std::initializer_list<const char*> texts) {
        return std::any_of(texts.begin(), texts.end(), [&](const char* t) { return n.contains(QLatin1String(t)); });
    };
    if (has({"airpods max"})) return Symbol::name("airpodsmax");
    if (has({"airpods"})) return Symbol::name("airpodspro");
    if (has({"headphone", "headset", "beats", "earbud"})) return Symbol::name("headphones");
    if (has({"display", "monitor", "hdmi", "tv"})) return Symbol::name("display");
    if (has({"macbook"})) return Symbol::name("laptopcomputer");
    if (has({"mac mini", "mac studio", "imac"})) return Symbol::name("desktopcomputer");
    if (has({"homepod"})) return Symbol::name("homepod.fill");
    return Symbol::name("hifispeaker.fill");
}

// Qt may call this from an image loading thread, so it works with local values and the shared name
// list, which does not change once built.
QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const qsizetype q = id.indexOf(QLatin1Char('?'));
    const QString symbolName = q < 0 ? id : id.left(q);
    // Black stays in use when the id has no colour or one that cannot be parsed.
    QColor color(Qt::black);
    if (q >= 0) {
        const QUrlQuery query(id.mid(q + 1));
        const QString c = query.queryItemValue(QStringLiteral("color"));
        if (!c.isEmpty()) {
            const QColor parsed(QLatin1Char('#') + c);
            if (parsed.isValid()) color = parsed;
        }
    }
    QSize wanted = requestedSize;
    // Two missing sides give 16 × 16, and one missing side copies the other: 24 × 0 becomes 24 ×
    // 24.
    if (wanted.width() <= 0 && wanted.height() <= 0) wanted = QSize(16, 16);
    if (wanted.width() <= 0) wanted.setWidth(wanted.height());
    if (wanted.height() <= 0) wanted.setHeight(wanted.width());
    bool known = false;
    QImage image = Symbol::render(symbolName, wanted, color, &known);
    // Also reached for a listed name whose file did not load; the placeholder is returned all the
    // same.
    if (!known) qWarning("Unknown symbol \"%s\"", qPrintable(symbolName));
    // Reports the size really drawn, which can differ from requestedSize when a side was missing.
    if (size) *size = image.size();
    return image;
}

}  // namespace tonlark
