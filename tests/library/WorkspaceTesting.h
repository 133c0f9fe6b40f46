#pragma once

// A workspace over an in-memory database that logs its callbacks in the order they run.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>
#include <string>
#include <vector>

#include "core/MixerLibrary.h"
#include "core/VolumePreferences.h"
#include "library/MixerWorkspace.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/hotkeys/InProcessHotKeys.h"

namespace tonlark::testing {

class WorkspaceTest : public ::testing::Test {
protected:
    // Builds the workspace over what the test stored so far and installs logging callbacks.
    MixerWorkspace& open() {
        workspace = std::make_unique<MixerWorkspace>(defaults, hotKeys);
        workspace->changed = [this] { calls.push_back("changed"); };
        workspace->listeningChanged = [this] { calls.push_back("listeningChanged"); };
        workspace->duckingChanged = [this] { calls.push_back("duckingChanged"); };
        workspace->toggleQuickMute = [this] { calls.push_back("toggleQuickMute"); };
        workspace->performListeningAction = [this](ListeningAction) { calls.push_back("performListeningAction"); };
        return *workspace;
    }

    // Switches the workspace's hot keys on (over the in-process hot-key service).
    void activateHotKeys() {
        workspace->setShortcutsActive(true);
        workspace->registerShortcuts();
    }
    // Every rebuild of the hot keys makes new ones: a copy of the list tells whether one ran.
    using Shortcuts = std::vector<std::shared_ptr<PanelShortcut>>;
    Shortcuts shortcuts() const { return workspace->shortcuts(); }

    // Writes since the last call (or since the start).
    int newWrites() {
        const int now = defaults.writeCount();
        const int result = now - writesSeen;
        writesSeen = now;
        return result;
    }

    VolumeSetting storedSetting(const std::string& id) { return VolumePreferences(defaults).setting(id); }
    MixerLibrary storedLibrary() { return MixerLibraryStore(defaults).load(); }
    ListeningSettings storedListening() { return ListeningSettingsStore(defaults).load(); }
    void storeLibrary(const MixerLibrary& library) { MixerLibraryStore(defaults).save(library); }
    void storeListening(const ListeningSettings& settings) { ListeningSettingsStore(defaults).save(settings); }

    // A library with the applications "com.example.a" (A) and "com.example.b" (B).
    static MixerLibrary twoApps() {
        MixerLibrary library;
        library.rememberApp("com.example.a", "A");
        library.rememberApp("com.example.b", "B");
        return library;
    }

    using Calls = std::vector<std::string>;

    MemoryUserDefaults defaults;
    InProcessHotKeys hotKeys;  // outlives the workspace
    std::unique_ptr<MixerWorkspace> workspace;
    Calls calls;
    int writesSeen = 0;
};

}  // namespace tonlark::testing
