#pragma once

// The screens gallery: every screen built so far, each in the states users meet it in, on the
// simulated machine of the model tests (fixed processes, clock and locale), drawn in each
// appearance into one PNG per screen and appearance. Each screen's pages live in a file of their
// own that registers them with GALLERY_PAGES; the gallery draws every registered set in the
// order of their names.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <string>

#include "platform/icons/IconTheme.h"
#include "model/ModelWorld.h"
#include "platform/appearance/Appearance.h"

namespace tonlark {
namespace gallery {

using testing::ModelWorld;

// The machine every screen is drawn on: two applications playing on the speakers.
std::string standardScenario();

// Discovery started and one round run on `world`'s model.
void startDiscovery(ModelWorld& world, AppModel& model);

// What a user does to open a popup, menu or dialog over a screen before it is drawn: clicks at
// controls, keys typed after them. A platform menu it opens is drawn over the window's picture
// where it opened; it closes after each picture and is opened again for the next appearance.
using Opening = std::function<void(QQuickWindow& window, QQuickItem& root)>;

// The first item of that name under `scope`, depth first.
QQuickItem* findItem(QQuickItem* scope, const QString& name);
// The first item of that name in `window`, its popups included; "row/button" is the first
// "button" inside the first "row". The gallery fails without one.
QQuickItem* findInWindow(QQuickWindow& window, const QString& name);
// A click of `button` in the middle of the item named `name` in `window`, as a user clicks; the
// pointer then goes to the window's top left corner, so no hover or tooltip shows.
void click(QQuickWindow& window, const QString& name, Qt::MouseButton button = Qt::LeftButton);
// Chooses the entry of that text in the platform menu that is open.
void choose(const QString& entry);
// Keys typed into what has the focus (plain ASCII text).
void type(QQuickWindow& window, const QString& text);

class Gallery final {
public:
    explicit Gallery(QString out);

    QQmlEngine& engine() { return engine_; }
    Appearance& appearance() { return appearance_; }
    // The folder the pictures go to.
    const QString& out() const { return out_; }

    // Makes the QML file `url` with `properties`, calls `prepare` on its root item, and draws it
    // in every appearance as "<screen>-<appearance>.png": at `size` when it is given, else at the
    // root's implicit size (followed after each change of appearance), with what `open` opens
    // over it. False (with the reason on standard error) when it cannot.
    bool draw(const QString& screen, const QUrl& url, const QVariantMap& properties,
              const std::function<void(QQuickItem& root)>& prepare = {}, QSize size = {}, const Opening& open = {});

    // Draws `root`, already shown in `window`, in every appearance.
    bool drawAll(QQuickWindow& window, QQuickItem& root, const QString& screen, QSize size = {},
                 const Opening& open = {});

private:
    QString out_;
    Appearance appearance_;
    FixedIconTheme icons_;  // the applications' icons, drawn here; before the engine that shows them
    QQmlEngine engine_;
};

// One screen's set of pages: draws them all with `gallery`; false when one could not be drawn.
using Pages = std::function<bool(Gallery& gallery)>;

// Registers a set of pages under `name` at start-up; use through GALLERY_PAGES.
bool registerPages(const char* name, Pages pages);

}  // namespace gallery
}  // namespace tonlark

#define GALLERY_PAGES_JOIN2(a, b) a##b
#define GALLERY_PAGES_JOIN(a, b) GALLERY_PAGES_JOIN2(a, b)
// GALLERY_PAGES("panel", [](tonlark::gallery::Gallery& g) { ... return ok; });
#define GALLERY_PAGES(name, ...) \
    static const bool GALLERY_PAGES_JOIN(galleryPages, __LINE__) = ::tonlark::gallery::registerPages(name, __VA_ARGS__)
