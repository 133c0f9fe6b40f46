#pragma once

#include <functional>
#include <memory>

#include "model/AppModel.h"

namespace tonlark {

class EventTapService;
class FileUserDefaults;
class UserDefaults;
class HotKeyService;
class LoginItemService;
class PowerNotifications;
class QtScheduler;
class AudioSystem;
class SimulatedAudioSystem;
class SimulatedProcessTable;
class Workspace;
class X11KeyGrabs;

// The platform services of one run of the program on the desktop: the preferences file (which
// gathers its writes through the scheduler and writes what waits when it goes), the
// clocks and the main-thread scheduler, the audio system (the desktop's PipeWire server when
// one answers and no scenario is named, otherwise the simulated one, started in real time), its
// process table and workspace, the desktop's hot keys and media keys (X11 where
// the session has an X display), the login item and the speech classifier. Made after the
// QApplication, on the main thread; throws AudioScenarioError when the named scenario cannot
// be read. Where the simulation runs only because no server answered (a demonstration), the
// preferences live in memory, so that the demonstration's applications and devices never reach
// the user's preferences file, and the program does not register itself to start at login.
class DesktopPlatform final {
public:
    DesktopPlatform();
    ~DesktopPlatform();

    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    UserDefaults& defaults() const { return *defaults_; }
    // Writes the preferences that wait to the disk (nothing for the demonstration's).
    void flushDefaults() const;
    // Told whenever the preferences file's save problem changes (never for the demonstration's).
    void setSaveProblemChanged(std::function<void()> changed);
    bool isDemo() const { return demo_; }
    AppModel::Services services() const;
    // Whether the desktop's global hot keys and media keys can be grabbed (an X display).
    bool hasDesktopKeys() const { return desktopKeys_; }

    AudioSystem& audio() const { return *audio_; }
    // The simulation, when it runs instead of the desktop's audio server.
    SimulatedAudioSystem* simulation() const { return simulation_; }
    // When the simulation runs and the environment variable TONLARK_AUDIO_REPORT names a file,
    // writes into it what the program holds in the simulated audio system: one line "taps=N
    // aggregateDevices=N ioProcs=N mutedProcesses=N". The desktop test asks for it with SIGUSR1
    // and reads it again after the program ended.
    void writeAudioReport() const;

private:
    // The scheduler outlives the preferences file, which writes through it until it goes.
    std::unique_ptr<QtScheduler> scheduler_;
    std::unique_ptr<UserDefaults> defaults_;
    FileUserDefaults* preferencesFile_ = nullptr;
    bool demo_ = false;
    std::unique_ptr<AudioSystem> audio_;
    SimulatedAudioSystem* simulation_ = nullptr;
    std::unique_ptr<SimulatedProcessTable> processTable_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<PowerNotifications> power_;
    std::unique_ptr<X11KeyGrabs> keyGrabs_;
    std::unique_ptr<HotKeyService> hotKeys_;
    std::unique_ptr<EventTapService> eventTaps_;
    std::unique_ptr<LoginItemService> loginItems_;
    bool desktopKeys_ = false;
};

}  // namespace tonlark
