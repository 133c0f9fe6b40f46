// tonlark-icons FOLDER: writes the program's icon into FOLDER as an icon theme lays it out
// (hicolor/scalable/apps/ID.svg and hicolor/NxN/apps/ID.png), drawn from the product's mark.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

#include "ui/kit/TonlarkLogoMark.h"

namespace {

constexpr const char* iconName = "app.tonlark.Tonlark";
constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

bool writeSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize({512, 512});
    // The view box equals the size, so the 512 units handed to paintMark fill the drawing exactly.
    svg.setViewBox(QRect(0, 0, 512, 512));
    svg.setTitle(QStringLiteral("Tonlark"));
    QPainter p;
    if (!p.begin(&svg)) return false;
    p.setRenderHint(QPainter::Antialiasing);
    tonlark::TonlarkLogoMark::paintMark(p, 512);
    // Ending the painter completes the SVG, so its result belongs to the success of the write.
    return p.end();
}

bool writePng(const QString& path, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared before the mark is drawn
    // over it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    tonlark::TonlarkLogoMark::paintMark(p, side);
    // Painting ends before the image is saved, so that the file gets the finished drawing.
    p.end();
    return image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QGuiApplication, which picks its platform when constructed; with
    // offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tonlark-icons FOLDER\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor"));
    const QString file = QString::fromLatin1(iconName);
    bool ok = root.mkpath(QStringLiteral("scalable/apps")) &&
              writeSvg(root.filePath(QStringLiteral("scalable/apps/") + file + QStringLiteral(".svg")));
    for (int side : sizes) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(side);
        // After the first failure the remaining sizes are skipped, while files already written
        // stay. For 16 the folder is 16x16/apps.
        ok = ok && root.mkpath(folder) && writePng(root.filePath(folder + QStringLiteral("/") + file + QStringLiteral(".png")), side);
    }
    if (!ok) std::fprintf(stderr, "tonlark-icons: could not write the icons into %s\n", argv[1]);
    return ok ? 0 : 1;
}
