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

#include "model/ModelWorld.h"
#include "platform/appearance/Appearance.h"

namespace tonlark {
namespace gallery {

using testing::ModelWorld;

// The machine every screen is drawn on: two applications playing on the speakers.
std::string standardScenario();

// Discovery started and one round run on `world`'s model.
void startDiscovery(ModelWorld& world, AppModel& model);

class Gallery final {
public:
    explicit Gallery(QString out);

    QQmlEngine& engine() { return engine_; }
    Appearance& appearance() { return appearance_; }
    // The folder the pictures go to.
    const QString& out() const { return out_; }

    // Makes the QML file `url` with `properties`, calls `prepare` on its root item, and draws it
    // in every appearance as "<screen>-<appearance>.png": at `size` when it is given, else at the
    // root's implicit size (followed after each change of appearance). False (with the reason on
    // standard error) when it cannot.
    bool draw(const QString& screen, const QUrl& url, const QVariantMap& properties,
              const std::function<void(QQuickItem& root)>& prepare = {}, QSize size = {});

    // Draws `root`, already shown in `window`, in every appearance.
    bool drawAll(QQuickWindow& window, QQuickItem& root, const QString& screen, QSize size = {});

private:
    QString out_;
    Appearance appearance_;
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
