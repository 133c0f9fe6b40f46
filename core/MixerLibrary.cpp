#include "core/MixerLibrary.h"

#include <algorithm>

#include "core/AppIdentity.h"
#include "core/StoredJson.h"

namespace tonlark {

AppGroup AppGroup::named(std::string name) {
    AppGroup group;
    group.id = Uuid::random();
    group.name = std::move(name);
    group.setting = VolumeSetting(1.0, false, 0.0);
    return group;
}

AudioScene AudioScene::make(std::string name, std::map<std::string, VolumeSetting> apps,
                            std::map<Uuid, VolumeSetting> groups) {
    AudioScene scene;
    scene.id = Uuid::random();
    scene.name = std::move(name);
    scene.apps = std::move(apps);
    scene.groups = std::move(groups);
    return scene;
}

void MixerLibrary::rememberApp(std::string_view id, std::string_view name) {
    if (AppIdentity::isProcessScoped(id)) return;
    // An application keeps the name it was first remembered by: its processes (helpers, a
    // sandbox's parts) may each announce another one.
    for (const MixerApp& app : apps)
        if (app.id == id) return;
    apps.push_back(MixerApp{std::string(id), std::string(name)});
}

void MixerLibrary::assignApp(std::string_view id, const std::optional<Uuid>& group) {
    if (!remembers(id)) return;
    const std::string member(id);
    for (AppGroup& g : groups) {
        g.members.erase(member);
        if (group && *group == g.id) g.members.insert(member);
    }
}

bool MixerLibrary::remembers(std::string_view id) const {
    return std::ranges::any_of(apps, [&](const MixerApp& a) { return a.id == id; });
}

const AppGroup* MixerLibrary::findGroup(const Uuid& id) const {
    const auto it = std::ranges::find(groups, id, &AppGroup::id);
    return it == groups.end() ? nullptr : &*it;
}

const AudioScene* MixerLibrary::findScene(const Uuid& id) const {
    const auto it = std::ranges::find(scenes, id, &AudioScene::id);
    return it == scenes.end() ? nullptr : &*it;
}

const AppGroup* MixerLibrary::groupOf(std::string_view id) const {
    const std::string member(id);
    for (const AppGroup& g : groups) {
        if (g.members.contains(member)) return &g;
    }
    return nullptr;
}

const AudioScene* MixerLibrary::presetScene(ScenePreset preset) const {
    for (const AudioScene& s : scenes) {
        if (s.preset == preset) return &s;
    }
    return nullptr;
}

float MixerLibrary::effectiveGain(std::string_view id, const VolumeSetting& setting) const {
    const AppGroup* group = groupOf(id);
    const float groupGain = group ? group->setting.gain() : 1.0f;
    return setting.gain() * groupGain;
}

void MixerLibrary::deleteGroup(const Uuid& group) {
    std::erase_if(groups, [&](const AppGroup& g) { return g.id == group; });
    for (AudioScene& scene : scenes) scene.groups.erase(group);
}

void MixerLibrary::applyGroupLevels(const AudioScene& scene) {
    for (AppGroup& g : groups) {
        const auto level = scene.groups.find(g.id);
        if (level == scene.groups.end()) continue;
        g.setting = VolumeSetting(level->second.volume, level->second.muted, 0.0);
    }
}

MixerLibrary MixerLibraryStore::load() const {
    return readStoredJson<MixerLibrary>(defaults_, std::string(key)).value_or(MixerLibrary{});
}

void MixerLibraryStore::save(const MixerLibrary& library) {
    writeStoredJson(defaults_, std::string(key), library);
}

OrderedJson JsonCodec<MixerApp>::encode(const MixerApp& a) {
    return JsonWriter().field("id", a.id).field("name", a.name).take();
}

MixerApp JsonCodec<MixerApp>::decode(const Json& j) {
    const JsonReader r(j);
    return MixerApp{r.required<std::string>("id"), r.required<std::string>("name")};
}

OrderedJson JsonCodec<AppGroup>::encode(const AppGroup& g) {
    return JsonWriter()
        .field("preset", g.preset)
        .field("id", g.id)
        .field("name", g.name)
        .field("members", g.members)
        .field("setting", g.setting)
        .field("shortcut", g.shortcut)
        .take();
}

AppGroup JsonCodec<AppGroup>::decode(const Json& j) {
    const JsonReader r(j);
    AppGroup g;
    g.preset = r.optional<StarterGroup>("preset");
    g.id = r.required<Uuid>("id");
    g.name = r.required<std::string>("name");
    g.members = r.required<std::set<std::string>>("members");
    g.setting = r.required<VolumeSetting>("setting");
    g.shortcut = r.optional<ShortcutChord>("shortcut");
    return g;
}

OrderedJson JsonCodec<AudioScene>::encode(const AudioScene& s) {
    return JsonWriter()
        .field("preset", s.preset)
        .field("id", s.id)
        .field("name", s.name)
        .field("apps", s.apps)
        .field("groups", s.groups)
        .field("shortcut", s.shortcut)
        .field("equalizers", s.equalizers)
        .take();
}

AudioScene JsonCodec<AudioScene>::decode(const Json& j) {
    const JsonReader r(j);
    AudioScene s;
    s.preset = r.optional<ScenePreset>("preset");
    s.id = r.required<Uuid>("id");
    s.name = r.required<std::string>("name");
    s.apps = r.required<std::map<std::string, VolumeSetting>>("apps");
    s.groups = r.required<std::map<Uuid, VolumeSetting>>("groups");
    s.shortcut = r.optional<ShortcutChord>("shortcut");
    s.equalizers = r.optional<std::map<std::string, EqualizerSettings>>("equalizers");
    return s;
}

OrderedJson JsonCodec<MixerLibrary>::encode(const MixerLibrary& l) {
    return JsonWriter().field("apps", l.apps).field("groups", l.groups).field("scenes", l.scenes).take();
}

MixerLibrary JsonCodec<MixerLibrary>::decode(const Json& j) {
    const JsonReader r(j);
    MixerLibrary l;
    l.apps = r.required<std::vector<MixerApp>>("apps");
    l.groups = r.required<std::vector<AppGroup>>("groups");
    l.scenes = r.required<std::vector<AudioScene>>("scenes");
    return l;
}

}  // namespace tonlark
