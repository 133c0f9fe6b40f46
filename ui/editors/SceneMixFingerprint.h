#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <string>
#include <vector>

#include "core/MixerLibrary.h"
#include "core/VolumeSetting.h"
#include "platform/appearance/Appearance.h"
#include "ui/kit/Rgba.h"

class QQmlEngine;
class QJSEngine;

namespace tonlark {

// The small level summary of a scene card: the scene's levels in library order (applications,
// then groups; items the library no longer has are left out), at most four rows, a count of
// the rest and whether the scene carries an equaliser that is not flat. Pure functions of the
// scene, the library and the appearance.
class SceneMixFingerprint final {
public:
    static constexpr int maximumRows = 4;
    static constexpr double rowHeight = 12;
    static constexpr double barHeight = 6;
    static constexpr double mutedBarWidth = 10;
    static constexpr double minimumBarWidth = 6;
    static constexpr double nameWidth = 112;
    static constexpr double valueWidth = 38;

    struct Entry final {
        std::string id;  // "app:" + identifier or "group:" + the group's id
        std::string name;
        VolumeSetting setting;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    struct Summary final {
        std::vector<Entry> rows;  // the first four entries
        int more = 0;             // entries beyond the fourth
        bool includesEqualizer = false;
        bool empty() const { return rows.empty(); }
    };

    static std::vector<Entry> entries(const AudioScene& scene, const MixerLibrary& library);
    static Summary summary(const AudioScene& scene, const MixerLibrary& library);
    // Whether one of the scene's equalisers, sanitised, has a band other than 0 dB.
    static bool includesEqualizer(const AudioScene& scene);

    // The level bar's length in a track `available` points long: 10 when muted, else the
    // volume's share of the track (linear, not the gain) but at least 6.
    static double levelWidth(const VolumeSetting& setting, double available);
    static Rgba trackColor(const AppearanceFlags& flags);
    static Rgba levelColor(const VolumeSetting& setting, bool highlighted, const AppearanceFlags& flags);
    // "Muted", or the volume as a whole percentage in the current locale.
    static QString valueText(const VolumeSetting& setting);

    // The summary for the view: {rows: [{id, name, volume, muted, value}], more, includesEqualizer}.
    static QVariantMap toValue(const Summary& summary);
};

// The fingerprint's geometry and colours for its view.
class SceneFingerprintStyle final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static SceneFingerprintStyle* create(QQmlEngine*, QJSEngine*) { return new SceneFingerprintStyle; }

    Q_INVOKABLE double levelWidth(double volume, bool muted, double available) const {
        return SceneMixFingerprint::levelWidth(VolumeSetting(volume, muted), available);
    }
    Q_INVOKABLE QColor trackColor(bool dark, bool increasedContrast, bool reduceTransparency) const {
        return SceneMixFingerprint::trackColor({dark, increasedContrast, reduceTransparency}).toColor();
    }
    Q_INVOKABLE QColor levelColor(bool muted, bool highlighted, bool dark, bool increasedContrast,
                                  bool reduceTransparency) const {
        return SceneMixFingerprint::levelColor(VolumeSetting(1, muted), highlighted,
                                               {dark, increasedContrast, reduceTransparency})
            .toColor();
    }

private:
    SceneFingerprintStyle() = default;
};

}  // namespace tonlark
