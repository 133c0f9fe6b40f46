/*
 * Draws registered sets of QML pages to PNG files and turns the result into an exit code. Static
 * initialisers fill a registry before main starts; main then builds one Gallery and passes it to
 * each set whose name matches. A set calls draw, which creates a page in a window of its own, and
 * drawAll takes one picture for each appearance. Qt warnings and failed lookups add to a shared
 * problem count, so a run can write its pictures and still fail. The click, choose and type
 * helpers work through the event loop and need a window already shown.
 */
#include "Gallery.h"

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QMenu>
#include <QPainter>
#include <QQmlComponent>
#include <QTest>
#include <vector>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "shell/Shell.h"
#include "support/GalleryLooks.h"
#include "ui/editors/Editors.h"
#include "ui/kit/ApplicationPalette.h"
#include "ui/kit/Kit.h"
#include "ui/settings/Settings.h"
#include "ui/window/Window.h"

namespace tonlark {
namespace gallery {

namespace {

// Shared by the message handler and the lookup helpers, which have no return path to main.
// Anything above zero makes the run exit with 1, even when each picture was written.
int problems = 0;

// Debug and info messages are dropped, and so are two complaints about the environment the tool
// runs in. Whatever else Qt reports, such as a QML binding error, counts as a problem.
void handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    if (text.contains(QLatin1String("This plugin does not support"))) return;  // offscreen platform
    if (text.contains(QLatin1String("XDG_RUNTIME_DIR"))) return;
    ++problems;
    std::fprintf(stderr, "screens: %s\n", qPrintable(text));
}

// The icons of the gallery's applications, as an icon theme would give them: a rounded tile of
// the application's colour with its initial. Notes has none, so its rows show the generic symbol.
void drawIcons(FixedIconTheme& icons) {
    const struct {
        const char* id;
        QColor top, bottom;
        QChar letter;
    } apps[] = {
        {"com.example.player", QColor(0xff, 0x6b, 0x4a), QColor(0xd9, 0x2d, 0x5c), QLatin1Char('P')},
        {"com.example.calls", QColor(0x3d, 0xd6, 0x8c), QColor(0x1a, 0x9c, 0x5b), QLatin1Char('C')},
        {"com.example.music", QColor(0xb4, 0x6c, 0xff), QColor(0x6a, 0x3c, 0xd9), QLatin1Char('M')},
        {"com.example.radio", QColor(0xff, 0xc1, 0x3d), QColor(0xe0, 0x84, 0x1a), QLatin1Char('R')},
        {"com.example.video", QColor(0x4a, 0xb8, 0xff), QColor(0x1f, 0x6f, 0xd9), QLatin1Char('V')},
        {"com.example.game", QColor(0x5a, 0x5f, 0x73), QColor(0x2c, 0x2f, 0x3a), QLatin1Char('G')},
    };
    for (const auto& app : apps) {
        QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before painting; otherwise the
        // margin of 8 around the tile would show them.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient runs from 8 to 120, the top and bottom of the tile, so both end colours are
        // reached exactly at its edges.
        QLinearGradient fill(0, 8, 0, 120);
        fill.setColorAt(0, app.top);
        fill.setColorAt(1, app.bottom);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
        QFont font;
        font.setPixelSize(64);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(8, 8, 112, 112), Qt::AlignCenter, QString(app.letter));
        // Painting ends before the image is handed over, so the theme does not receive one that
        // still has an active painter.
        painter.end();
        icons.add(QString::fromLatin1(app.id), image);
    }
}

// The map is a local static so that it exists on first use: registrations run as static
// initialisers in other source files, whose order among files is not defined. Its sorted keys give
// the order of drawing.
std::map<std::string, Pages>& registry() {
    static std::map<std::string, Pages> pages;
    return pages;
}

}  // namespace

std::string standardScenario() {
    using testing::appProcess;
    return testing::modelScenario({appProcess(501, "com.example.player", "Player", -6),
                                   appProcess(502, "com.example.calls", "Calls", -14)});
}

void startDiscovery(ModelWorld& world, AppModel& model) {
    // The world's scheduler is driven by hand, so monitoring is started first, then the due work
    // is run, and then the simulated time is moved on by 1.5, without real waiting.
    model.startMonitoring();
    world.scheduler.runDue();
    world.advance(1.5);
}

QQuickItem* findItem(QQuickItem* scope, const QString& name) {
    // A stack in place of recursion. Children are pushed in reverse: for A and B, B goes in first
    // and A comes out next, so A's whole subtree is searched before B. The scope itself can match,
    // and it must not be null.
    std::vector<QQuickItem*> queue{scope};
    while (!queue.empty()) {
        QQuickItem* next = queue.back();
        queue.pop_back();
        if (next->objectName() == name) return next;
        const QList<QQuickItem*> children = next->childItems();
        for (auto child = children.rbegin(); child != children.rend(); ++child) queue.push_back(*child);
    }
    return nullptr;
}

QQuickItem* findInWindow(QQuickWindow& window, const QString& name) {
    QQuickItem* found = window.contentItem();
    // Each part is searched for inside the item the previous part found. There is no going back:
    // if the first "row" holds no "button", a second "row" is not tried.
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (found) found = findItem(found, part);
    }
    if (!found) {
        std::fprintf(stderr, "screens: no item %s\n", qPrintable(name));
        ++problems;
    }
    return found;
}

void click(QQuickWindow& window, const QString& name, Qt::MouseButton button) {
    QQuickItem* target = findInWindow(window, name);
    // The missing item has already been reported and counted by findInWindow.
    if (!target) return;
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&window, button, {}, centre.toPoint());
    QTest::mouseMove(&window, QPoint(1, 1));  // the window's corner: its margin, where nothing hovers
    QTest::qWait(20);
}

void choose(const QString& entry) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (!menu || !menu->isVisible()) continue;
        for (QAction* action : menu->actions()) {
            // The text must match exactly, including any ampersand that marks a mnemonic.
            if (action->text() != entry) continue;
            menu->close();
            action->trigger();
            QTest::qWait(20);
            return;
        }
    }
    std::fprintf(stderr, "screens: no open menu offers %s\n", qPrintable(entry));
    ++problems;
}

void type(QQuickWindow& window, const QString& text) {
    // toLatin1 gives zero for a character outside Latin-1, so the text has to stay within plain
    // characters.
    for (const QChar c : text) QTest::keyClick(&window, c.toLatin1());
    QTest::qWait(20);
}

bool registerPages(const char* name, Pages pages) {
    // emplace keeps an existing entry, so a second set under the same name is ignored. The true
    // returned merely gives the macro's static constant a value.
    registry().emplace(name, std::move(pages));
    return true;
}

Gallery::Gallery(QString out) : out_(std::move(out)) {
    // The icons are drawn before the shell gets the theme's address, and the modules are installed
    // before a page is loaded, since pages import them by name.
    drawIcons(icons_);
    Kit::install(engine_, appearance_);
    Shell::install(engine_, &icons_);
    Window::install(engine_);
    Editors::install(engine_);
    Settings::install(engine_);
    // The platform menus follow the appearance, as in the program.
    ApplicationPalette::follow(appearance_);
}

bool Gallery::draw(const QString& screen, const QUrl& url, const QVariantMap& properties,
                   const std::function<void(QQuickItem&)>& prepare, QSize size, const Opening& open) {
    QQmlComponent component(&engine_, url);
    // The properties are set during creation, before bindings are first evaluated, so a page does
    // not start with an unset model.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto* root = qobject_cast<QQuickItem*>(object.get());
    if (!root) {
        std::fprintf(stderr, "screens: %s: %s\n", qPrintable(screen), qPrintable(component.errorString()));
        return false;
    }
    QQuickWindow window;
    window.setColor(Qt::transparent);
    root->setParentItem(window.contentItem());
    if (size.isValid()) {
        window.resize(size);
    } else {
        // A page without an implicit size still gets a window of at least 1 by 1.
        window.resize(std::max(1, int(root->implicitWidth())), std::max(1, int(root->implicitHeight())));
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    if (prepare) prepare(*root);
    const bool drawn = drawAll(window, *root, screen, size, open);
    // The root is detached and destroyed while the window still exists, and before the caller's
    // model goes away.
    root->setParentItem(nullptr);
    object.reset();
    return drawn;
}

bool Gallery::drawAll(QQuickWindow& window, QQuickItem& root, const QString& screen, QSize size,
                      const Opening& open) {
    // True while the opening step is still to be run. A popup inside the window is opened once and
    // stays for the later appearances; a platform menu is closed after its picture, which sets
    // this again.
    bool opening = bool(open);
    for (const auto& look : test::galleryLooks) {
        appearance_.setFlags(look.flags);
        QTest::qWait(20);  // bindings, image loads and repaints
        if (size.isValid()) {
            root.setSize(QSizeF(size));
            window.resize(size);
        } else {
            // Measured after the wait above, because an appearance can change the implicit size.
            root.setSize(QSizeF(root.implicitWidth(), root.implicitHeight()));
            window.resize(std::max(1, int(root.implicitWidth())), std::max(1, int(root.implicitHeight())));
        }
        QTest::qWait(20);
        if (opening) {
            open(window, root);
            QTest::qWait(60);  // the popup's entrance
            opening = false;
        }
        QImage image = window.grabWindow();
        QMenu* menu = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<QMenu*>(widget); m && m->isVisible()) menu = m;
        }
        if (menu) {
            // A platform menu is a window of its own: lay it over the picture where it opened.
            const QImage opened = menu->grab().toImage();
            const QPoint at = menu->pos() - window.position();
            // The picture grows to hold both. With a 380 by 200 window and a 160 by 120 menu at
            // (-10, 150), the bounds start at (-10, 0) and measure 390 by 270; the window is then
            // drawn at (10, 0) and the menu at (0, 150).
            const QRect bounds = QRect(QPoint(0, 0), image.size()).united(QRect(at, opened.size()));
            QImage picture(bounds.size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            {
                QPainter painter(&picture);
                painter.drawImage(-bounds.topLeft(), image);
                painter.drawImage(at - bounds.topLeft(), opened);
            }
            image = picture;
            menu->close();
            QTest::qWait(20);
            opening = true;
        }
        const QString path = QDir(out_).filePath(QStringLiteral("%1-%2.png").arg(screen, QLatin1String(look.name)));
        if (image.isNull() || !image.save(path)) {
            std::fprintf(stderr, "screens: cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("screens: wrote %s\n", qPrintable(path));
    }
    return true;
}

}  // namespace gallery
}  // namespace tonlark

int main(int argc, char** argv) {
    // Qt reads these when the application is built, so they are set before it. Values already in
    // the environment are kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("1.4.0"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qInstallMessageHandler(tonlark::gallery::handler);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery/screens");
    // A second argument draws only the sets whose names begin with it.
    const std::string only = argc > 2 ? argv[2] : "";
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "screens: cannot create %s\n", qPrintable(out));
        return 1;
    }

    bool ok = true;
    {
        // The inner scope destroys the gallery before the problems are counted, so warnings raised
        // while the engine shuts down are included.
        tonlark::gallery::Gallery gallery(out);
        for (const auto& [name, pages] : tonlark::gallery::registry()) {
            // rfind from position 0 tests for a prefix: "gen" selects "general". The empty default
            // matches each name.
            if (name.rfind(only, 0) != 0) continue;
            if (!pages(gallery)) {
                std::fprintf(stderr, "screens: %s could not be drawn\n", name.c_str());
                ok = false;
            }
        }
    }
    if (tonlark::gallery::problems > 0) {
        std::fprintf(stderr, "screens: %d warning(s)\n", tonlark::gallery::problems);
        return 1;
    }
    return ok ? 0 : 1;
}
