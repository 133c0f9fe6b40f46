/*
 * Looks up and edits the in-memory library by id, merges a single edit into a library that may
 * have changed meanwhile, and turns the library into JSON and back. An edit reaches storage
 * through saveEdit, which runs applyEdit on the stored library; that compares the before and after
 * values item by item and carries over what differs between them. Lookups scan the vectors in the
 * user's order, so the first match wins. The codecs nest: the library's codec relies on those for
 * applications, groups and scenes.
 */
#include "core/MixerLibrary.h"

#include <algorithm>

#include "core/AppIdentity.h"
#include "core/StoredJson.h"

namespace tonlark {

AppGroup AppGroup::named(std::string name) {
    AppGroup group;
    // The random id is the group's identity, so two groups with the same name stay distinct.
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
    // A known application is renamed in place and keeps its position; only an unknown one goes to
    // the end.
    for (MixerApp& app : apps) {
        if (app.id == id) {
            app.name = std::string(name);
            return;
        }
    }
    apps.push_back(MixerApp{std::string(id), std::string(name)});
}

void MixerLibrary::assignApp(std::string_view id, const std::optional<Uuid>& group) {
    if (!remembers(id)) return;
    const std::string member(id);
    // The loop visits every group even after the target is found: erasing everywhere first is what
    // keeps an application from staying in its old group. With no group given, or an id that
    // matches none, only the erasing happens.
    for (AppGroup& g : groups) {
        g.members.erase(member);
        if (group && *group == g.id) g.members.insert(member);
    }
}

bool MixerLibrary::remembers(std::string_view id) const {
    return std::ranges::any_of(apps, [&](const MixerApp& a) { return a.id == id; });
}

// The pointer refers into the vector, so adding or removing groups can leave it dangling; use it
// before any such change.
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
        // A scene without a preset never matches, because an empty optional compares unequal to
        // any value.
        if (s.preset == preset) return &s;
    }
    return nullptr;
}

float MixerLibrary::effectiveGain(std::string_view id, const VolumeSetting& setting) const {
    const AppGroup* group = groupOf(id);
    // An application in no group gets the neutral factor 1. With a gain of 0.5 in a group whose
    // gain is 0.5, the result is 0.25.
    const float groupGain = group ? group->setting.gain() : 1.0f;
    return setting.gain() * groupGain;
}

void MixerLibrary::deleteGroup(const Uuid& group) {
    std::erase_if(groups, [&](const AppGroup& g) { return g.id == group; });
    // Scenes refer to groups by id, so their entries go too; otherwise they would keep levels for
    // a group that no longer exists.
    for (AudioScene& scene : scenes) scene.groups.erase(group);
}

void MixerLibrary::applyGroupLevels(const AudioScene& scene) {
    for (AppGroup& g : groups) {
        const auto level = scene.groups.find(g.id);
        // A group the scene does not name keeps its present level, and scene entries for unknown
        // groups are never looked at.
        if (level == scene.groups.end()) continue;
        g.setting = VolumeSetting(level->second.volume, level->second.muted, 0.0);
    }
}

namespace {

// Three-way merge of one value: the edit wins where it changed something, otherwise whatever is
// here stays. With was 0.5, now 0.5 and here 0.8, the result is 0.8; with now 0.3 it is 0.3.
template <class T>
void takeChange(T& here, const T& was, const T& now) {
    if (was != now) here = now;
}

// Only members the edit added or removed are touched. From was {a, b} and now {a, c}, a set here
// of {a, b, d} becomes {a, c, d}.
template <class K>
void takeChanges(std::set<K>& here, const std::set<K>& was, const std::set<K>& now) {
    for (const K& k : was) {
        if (!now.contains(k)) here.erase(k);
    }
    for (const K& k : now) {
        if (!was.contains(k)) here.insert(k);
    }
}

template <class K, class V>
void takeChanges(std::map<K, V>& here, const std::map<K, V>& was, const std::map<K, V>& now) {
    for (const auto& entry : was) {
        if (!now.contains(entry.first)) here.erase(entry.first);
    }
    for (const auto& [k, v] : now) {
        const auto old = was.find(k);
        // A changed entry replaces the whole value under its key, so two edits to different fields
        // of the same entry are not combined; the one being applied wins.
        if (old == was.end() || old->second != v) here.insert_or_assign(k, v);
    }
}

void takeChanges(VolumeSetting& here, const VolumeSetting& was, const VolumeSetting& now) {
    takeChange(here.volume, was.volume, now.volume);
    takeChange(here.muted, was.muted, now.muted);
    takeChange(here.balance, was.balance, now.balance);
}

// The id is not merged, since items are paired by it.
void takeChanges(MixerApp& here, const MixerApp& was, const MixerApp& now) { takeChange(here.name, was.name, now.name); }

void takeChanges(AppGroup& here, const AppGroup& was, const AppGroup& now) {
    takeChange(here.preset, was.preset, now.preset);
    takeChange(here.name, was.name, now.name);
    takeChanges(here.members, was.members, now.members);
    takeChanges(here.setting, was.setting, now.setting);
    takeChange(here.shortcut, was.shortcut, now.shortcut);
}

void takeChanges(AudioScene& here, const AudioScene& was, const AudioScene& now) {
    takeChange(here.preset, was.preset, now.preset);
    takeChange(here.name, was.name, now.name);
    takeChanges(here.apps, was.apps, now.apps);
    takeChanges(here.groups, was.groups, now.groups);
    takeChange(here.shortcut, was.shortcut, now.shortcut);
    // The equaliser map is optional and is taken as one value, unlike the level maps above, which
    // merge entry by entry.
    takeChange(here.equalizers, was.equalizers, now.equalizers);
}

// Merges a list by id, removals first, then changes and additions in the order of `now`. An item
// that merely moved between `was` and `now` is not moved here.
template <class Item>
void takeItemChanges(std::vector<Item>& here, const std::vector<Item>& was, const std::vector<Item>& now) {
    const auto find = [](auto& items, const auto& id) { return std::ranges::find(items, id, &Item::id); };
    for (const Item& old : was) {
        // A removal holds even if the item was changed here in the meantime.
        if (find(now, old.id) == now.end()) std::erase_if(here, [&](const Item& i) { return i.id == old.id; });
    }
    for (std::size_t n = 0; n < now.size(); ++n) {
        const Item& item = now[n];
        const auto old = find(was, item.id);
        // Searched anew on each pass, because an insertion below can invalidate iterators into the
        // list.
        const auto it = find(here, item.id);
        if (old != was.end()) {
            // When the item is missing here it was removed elsewhere, and the edit does not bring
            // it back.
            if (it != here.end() && *old != item) takeChanges(*it, *old, item);
            continue;
        }
        if (it != here.end()) {
            *it = item;  // added here and there alike
            continue;
        }
        // After the nearest item that precedes it in `now` and that this library has.
        auto at = n == 0 ? here.begin() : here.end();
        // Walks back from n - 1 to 0. With now [A, X, B], X new and [A, C, B] here, A is found and
        // the result is [A, X, C, B]. If no predecessor is here, X goes to the end, or to the
        // front when it is first in `now`.
        for (std::size_t p = n; p-- > 0;) {
            if (const auto previous = find(here, now[p].id); previous != here.end()) {
                at = std::next(previous);
                break;
            }
        }
        // Once inserted, the item can serve as the predecessor of the next added one, so a run of
        // new items keeps its order.
        here.insert(at, item);
    }
}

}  // namespace

// The three lists are merged independently, so references between them, such as a scene's group
// ids, are not checked against each other.
void MixerLibrary::applyEdit(const MixerLibrary& before, const MixerLibrary& after) {
    takeItemChanges(apps, before.apps, after.apps);
    takeItemChanges(groups, before.groups, after.groups);
    takeItemChanges(scenes, before.scenes, after.scenes);
}

bool MixerLibraryStore::saveEdit(const MixerLibrary& before, const MixerLibrary& after) {
    // Encoding is tried before storage is touched, so this failure leaves the stored value as it
    // was.
    if (!encodeJson(after)) return false;
    // The change is passed as a function of the stored library, not as a finished library, so it
    // applies to what is stored now. The lambda holds its own copies of both values.
    updateStoredJson<MixerLibrary>(defaults_, std::string(key), before,
                                   [before, after](MixerLibrary& stored) { stored.applyEdit(before, after); });
    return true;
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

// The names read here must match those in encode; a renamed field would not be found in libraries
// already stored.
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
    // The member stays optional because an absent map and an empty one mean different things to a
    // scene.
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
