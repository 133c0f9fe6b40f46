#include "shell/DesktopPlatform.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <filesystem>
#include <fstream>
#include <sys/utsname.h>
#include <unistd.h>

#include "core/AppIdentity.h"
#include "core/AudioSessionRecovery.h"
#include "engine/render/ProcessInfo.h"
#include "platform/audio/AudioScenarioLoader.h"
#include "platform/audio/AudioSystemFactory.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/FileUserDefaults.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/eventtap/InProcessEventTaps.h"
#include "platform/eventtap/X11EventTaps.h"
#include "platform/hotkeys/X11HotKeys.h"
#include "platform/hotkeys/UnavailableHotKeys.h"
#include "platform/login/AutostartLoginItem.h"
#include "platform/power/LogindPowerNotifications.h"
#include "platform/proc/CurrentProcess.h"
#include "platform/proc/SimulatedProcessTable.h"
#include "platform/scheduler/QtScheduler.h"
#include "platform/speech/SoundAnalysis.h"
#include "platform/workspace/SimulatedWorkspace.h"
#include "platform/x11/X11KeyGrabs.h"

#ifndef TONLARK_VERSION
#define TONLARK_VERSION "0.0.0"
#endif
#ifndef TONLARK_INSTALLED_PROGRAM
#define TONLARK_INSTALLED_PROGRAM "/usr/local/bin/tonlark"
#endif

namespace tonlark {

namespace {

// What the autostart entry starts: the installed program where there is one, also when this run
// comes from a build folder; otherwise this very program.
std::string autostartProgram() {
    const char* installed = TONLARK_INSTALLED_PROGRAM;
    std::error_code ignored;
    if (std::filesystem::is_regular_file(installed, ignored) && ::access(installed, X_OK) == 0) return installed;
    return CurrentProcess::executablePath().value_or(std::string());
}

}  // namespace

DesktopPlatform::DesktopPlatform()
    : scheduler_(std::make_unique<QtScheduler>(SystemClock::shared())),
      // logind's sleep and wake notices; none where there is no system bus.
      power_(std::make_unique<LogindPowerNotifications>()) {
    // A marker left behind means the last run ended while it controlled an application.
    std::error_code ignored;
    const bool leftover = std::filesystem::exists(AudioSessionRecovery::standardMarkerPath(), ignored);
    ChosenAudioSystem chosen = chooseAudioSystem(AudioSystemChoice::fromEnvironment(leftover));
    demo_ = chosen.demo;
    if (demo_) {
        defaults_ = std::make_unique<MemoryUserDefaults>();
    } else {
        auto file = std::make_unique<FileUserDefaults>(FileUserDefaults::standardPath(), *scheduler_,
                                                       SystemClock::shared());
        preferencesFile_ = file.get();
        defaults_ = std::move(file);
    }
    audio_ = std::move(chosen.system);
    simulation_ = chosen.simulation;
    workspace_ = std::move(chosen.workspace);
    // Property listeners run on the main thread, as the desktop's audio server would call them.
    audio_->setMainDispatcher([](std::function<void()> work) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
        }
    });
    if (simulation_) {
        processTable_ = std::make_unique<SimulatedProcessTable>(simulation_->processTable());
        installProcessTable(processTable_.get());
        simulation_->startRealtime();
    }

    // Desktop-wide keys need an X display (X11, or Xwayland for programs on it); elsewhere every
    // hot key reports that it could not be set up and the media keys stay the desktop's.
    keyGrabs_ = X11KeyGrabs::forApplication();
    desktopKeys_ = keyGrabs_ != nullptr;
    if (keyGrabs_) {
        hotKeys_ = std::make_unique<X11HotKeys>(*keyGrabs_);
        eventTaps_ = std::make_unique<X11EventTaps>(*keyGrabs_);
    } else {
        hotKeys_ = std::make_unique<UnavailableHotKeys>();
        auto taps = std::make_unique<InProcessEventTaps>();
        taps->setTrusted(false);
        eventTaps_ = std::move(taps);
    }
    if (!demo_) {
        loginItems_ = std::make_unique<AutostartLoginItem>(
            AutostartLoginItem::standardFolder(), std::string(AppIdentity::ownBundleIdentifier) + ".desktop",
            "Tonlark", autostartProgram());
    }
}

DesktopPlatform::~DesktopPlatform() {
    if (simulation_) {
        simulation_->stopRealtime();
        installProcessTable(nullptr);
    }
    if (audio_) audio_->setMainDispatcher(nullptr);
}

void DesktopPlatform::flushDefaults() const {
    if (preferencesFile_) preferencesFile_->flush();
}

void DesktopPlatform::setSaveProblemChanged(std::function<void()> changed) {
    if (preferencesFile_) preferencesFile_->saveProblemChanged = std::move(changed);
}

void DesktopPlatform::writeAudioReport() const {
    const QByteArray path = qgetenv("TONLARK_AUDIO_REPORT");
    if (path.isEmpty() || !simulation_) return;
    std::ofstream out(path.toStdString(), std::ios::trunc);
    out << "taps=" << simulation_->liveTaps().size() << " aggregateDevices=" << simulation_->aggregateDevices().size()
        << " ioProcs=" << simulation_->ioProcs().size() << " mutedProcesses=" << simulation_->mutedProcesses().size()
        << "\n";
}

AppModel::Services DesktopPlatform::services() const {
    AppModel::Services s;
    s.audio = audio_.get();
    s.clock = &SystemClock::shared();
    s.workspace = workspace_.get();
    s.scheduler = scheduler_.get();
    s.power = power_.get();
    s.hotKeys = hotKeys_.get();
    s.eventTaps = eventTaps_.get();
    s.speechAnalysis = &BuiltInSoundAnalysis::shared();
    s.loginItems = loginItems_.get();
    s.demo = demo_;
    s.bundleIdentifier = std::string(AppIdentity::ownBundleIdentifier);
    s.appVersion = TONLARK_VERSION;
    utsname system{};
    if (uname(&system) == 0) {
        // The kernel's release, as far as it reads "major.minor.patch" (6.1.0 of "6.1.0-18-amd64").
        std::string release = system.release;
        release = release.substr(0, release.find_first_not_of("0123456789."));
        if (!release.empty()) s.operatingSystemVersion = release;
        s.architecture = system.machine;
    }
    return s;
}

}  // namespace tonlark
