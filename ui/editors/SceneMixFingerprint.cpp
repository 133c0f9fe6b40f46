/*
 * Reduces a scene to the few level rows its card draws, and picks their widths, colours and texts.
 * summary gathers the entries, cuts them to the row limit and adds the equaliser flag; toValue
 * then turns that into maps for QML. Nothing is cached, so a changed scene or library needs a new
 * summary.
 */
#include "ui/editors/SceneMixFingerprint.h"

#include <QVariantList>
#include <algorithm>

#include "core/EqualizerSettings.h"
#include "ui/kit/FaderInteraction.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {

// Walks the library rather than the scene's maps, which gives the rows the library's order and
// current names. The id prefixes keep an application and a group with the same identifier apart.
std::vector<SceneMixFingerprint::Entry> SceneMixFingerprint::entries(const AudioScene& scene,
                                                                     const MixerLibrary& library) {
    std::vector<Entry> list;
    for (const MixerApp& app : library.apps) {
        const auto it = scene.apps.find(app.id);
        if (it != scene.apps.end()) list.push_back({"app:" + app.id, app.name, it->second});
    }
    for (const AppGroup& group : library.groups) {
        const auto it = scene.groups.find(group.id);
        if (it != scene.groups.end()) list.push_back({"group:" + group.id.text(), group.name, it->second});
    }
    return list;
}

bool SceneMixFingerprint::includesEqualizer(const AudioScene& scene) {
    if (!scene.equalizers) return false;
    return std::any_of(scene.equalizers->begin(), scene.equalizers->end(), [](const auto& entry) {
        const EqualizerSettings& eq = entry.second;
        // Rebuilding the settings from the three bands sanitises them before the flat test.
        return !EqualizerSettings(eq.low, eq.mid, eq.high).isFlat();
    });
}

SceneMixFingerprint::Summary SceneMixFingerprint::summary(const AudioScene& scene, const MixerLibrary& library) {
    Summary s;
    std::vector<Entry> all = entries(scene, library);
    // Must be counted before the resize below: six entries give four rows and more = 2, while
    // three give 0.
    s.more = std::max(0, int(all.size()) - maximumRows);
    if (all.size() > std::size_t(maximumRows)) all.resize(maximumRows);
    s.rows = std::move(all);
    s.includesEqualizer = includesEqualizer(scene);
    return s;
}

double SceneMixFingerprint::levelWidth(const VolumeSetting& setting, double available) {
    if (setting.muted) return mutedBarWidth;
    // With 100 points available, volume 0.5 gives 50 and volume 0.02 gives the minimum 6 instead
    // of 2. A negative width counts as 0 and also gives 6.
    return std::max(setting.volume * std::max(0.0, available), minimumBarWidth);
}

Rgba SceneMixFingerprint::trackColor(const AppearanceFlags& flags) {
    return SystemColors::primary(flags).at(flags.dark ? 0.11 : 0.08);
}

Rgba SceneMixFingerprint::levelColor(const VolumeSetting& setting, bool highlighted, const AppearanceFlags& flags) {
    // Muted wins over highlighted, so a muted bar keeps its caution colour under the pointer.
    if (setting.muted) return StudioPalette::caution(flags).at(0.6);
    return highlighted ? StudioPalette::accentBright(flags) : StudioPalette::accent(flags).at(0.8);
}

QString SceneMixFingerprint::valueText(const VolumeSetting& setting) {
    return setting.muted ? QStringLiteral("Muted") : fader::percentText(setting.volume);
}

QVariantMap SceneMixFingerprint::toValue(const Summary& summary) {
    QVariantList rows;
    for (const Entry& e : summary.rows) {
        rows << QVariantMap{{QStringLiteral("id"), QString::fromStdString(e.id)},
                            {QStringLiteral("name"), QString::fromStdString(e.name)},
                            {QStringLiteral("volume"), e.setting.volume},
                            {QStringLiteral("muted"), e.setting.muted},
                            {QStringLiteral("value"), valueText(e.setting)}};
    }
    return {{QStringLiteral("rows"), rows},
            {QStringLiteral("more"), summary.more},
            {QStringLiteral("includesEqualizer"), summary.includesEqualizer}};
}

}  // namespace tonlark
