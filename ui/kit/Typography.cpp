/*
 * Picks the interface's font family once per process and builds the fonts of the text styles from
 * it. The first call that needs the family registers the face files found on disk; later calls
 * read the stored answer, so a font installed while the program runs is not picked up. Qt's font
 * database needs a QGuiApplication, which must therefore exist before that first call.
 */
#include "ui/kit/Typography.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <mutex>

namespace tonlark {

namespace {

constexpr const char* preferredFamily = "Inter";
constexpr const char* fontFolders[] = {"/usr/share/fonts/opentype/inter", "/usr/share/fonts/truetype/inter"};
constexpr const char* faceFiles[] = {"Inter-Regular", "Inter-Medium", "Inter-SemiBold", "Inter-Bold"};

struct Resolved {
    QString family;
    bool preferred = false;
};

// call_once makes concurrent first callers wait until r is filled. After that r is only read, so
// the returned reference needs no lock.
const Resolved& resolved() {
    static Resolved r;
    static std::once_flag once;
    std::call_once(once, [] {
        bool found = false;
        for (const char* folder : fontFolders) {
            for (const char* face : faceFiles) {
                for (const char* ext : {".otf", ".ttf"}) {
                    const QString path = QDir(QString::fromLatin1(folder)).filePath(QLatin1String(face) + QLatin1String(ext));
                    // addApplicationFont returns -1 on failure, so a file that exists but cannot
                    // be loaded does not count as found.
                    if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) found = true;
                }
            }
        }
        // Reading the families sets up the font database again after the faces were added, here
        // rather than at the first text laid out on the main thread.
        const bool listed = QFontDatabase::families().contains(QLatin1String(preferredFamily));
        // A family the font database already lists is enough, even when neither folder holds a
        // face file.
        if (found || listed) {
            r.family = QString::fromLatin1(preferredFamily);
            r.preferred = true;
        } else {
            r.family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        }
    });
    return r;
}

}  // namespace

QString Typography::family() { return resolved().family; }

bool Typography::preferredFaceAvailable() { return resolved().preferred; }

qreal Typography::pixelSize(TextStyle style) {
    switch (style) {
        case TextStyle::caption2: return 10;
        case TextStyle::caption: return 10;
        case TextStyle::footnote: return 10;
        case TextStyle::subheadline: return 11;
        case TextStyle::callout: return 12;
        case TextStyle::body: return 13;
        case TextStyle::headline: return 13;
        case TextStyle::title3: return 15;
        case TextStyle::title2: return 17;
        case TextStyle::title: return 22;
        case TextStyle::largeTitle: return 26;
    }
    return 13;
}

QFont::Weight Typography::defaultWeight(TextStyle style) {
    return style == TextStyle::headline ? QFont::DemiBold : QFont::Normal;
}

QFont Typography::font(TextStyle style, int weight) {
    QFont f(family());
    // QFont takes whole pixels. The sizes above are all whole numbers, so the cast loses nothing.
    f.setPixelSize(int(pixelSize(style)));
    f.setWeight(weight < 0 ? defaultWeight(style) : QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

}  // namespace tonlark
