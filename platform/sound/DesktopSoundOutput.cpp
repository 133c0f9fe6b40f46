#include "platform/sound/DesktopSoundOutput.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QMetaObject>
#include <cstdio>

#include "platform/sound/PipeWireSoundOutput.h"
#include "platform/sound/QtSoundModule.h"

namespace tonlark {
namespace {

// The program's own module: the installed one for a program started from where it is installed,
// else the one its build made.
QString programsQtModule() {
    const bool installed = QCoreApplication::applicationDirPath() == QStringLiteral(TONLARK_INSTALLED_BINDIR);
    return installed ? QStringLiteral(TONLARK_QT_SOUND_INSTALLED) : QStringLiteral(TONLARK_QT_SOUND_BUILT);
}

// A new Qt Multimedia output from the module at `path`; null, with the reason, when it cannot be
// opened. The module stays loaded for the rest of the process (its outputs' threads and Qt
// Multimedia's own may outlive an output).
std::unique_ptr<SoundOutput> openQtOutput(const QString& path, std::string& error) {
    QLibrary module(path);
    module.setLoadHints(QLibrary::PreventUnloadHint);
    auto make = reinterpret_cast<decltype(&tonlark_make_qt_sound_output)>(module.resolve("tonlark_make_qt_sound_output"));
    if (!make) {
        error = module.errorString().toStdString();
        return nullptr;
    }
    return std::unique_ptr<SoundOutput>(make());
}

}  // namespace

DesktopSoundOutput::DesktopSoundOutput(std::string qtModule) : qtModule_(std::move(qtModule)) {}

DesktopSoundOutput::~DesktopSoundOutput() { stop(); }

SoundOutputFactory DesktopSoundOutput::factory(std::string qtModule) {
    return [qtModule = std::move(qtModule)] { return std::make_unique<DesktopSoundOutput>(qtModule); };
}

bool DesktopSoundOutput::start(double sampleRate, SoundRender render, std::function<void(std::string)> onFailure,
                               std::string& error) {
    if (running()) return true;
    stop();
    PipeWireSoundOutput::Options options;
    options.dispatcher = [](std::function<void()> work) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    };
    auto pipeWire = std::make_unique<PipeWireSoundOutput>(std::move(options));
    if (pipeWire->start(sampleRate, render, onFailure, error)) {
        active_ = std::move(pipeWire);
        return true;
    }
    // A PipeWire server that answered but refused the stream is the answer; only where none
    // answers at all may another sound server be there.
    if (!pipeWire->noServer()) return false;
    std::string qtError;
    auto qt = openQtOutput(qtModule_.empty() ? programsQtModule() : QString::fromStdString(qtModule_), qtError);
    if (!qt) {
        error = "No PipeWire server answers, and the output for other sound servers cannot be loaded (" + qtError + ").";
        // The screens say only that there is no sound; a missing module is the installation's
        // fault, so its reason goes where the program's other start-up complaints go.
        std::fprintf(stderr, "tonlark: %s\n", error.c_str());
        return false;
    }
    if (qt->start(sampleRate, std::move(render), std::move(onFailure), qtError)) {
        active_ = std::move(qt);
        return true;
    }
    error = "No sound server answers.";
    return false;
}

void DesktopSoundOutput::stop() {
    if (active_) active_->stop();
    active_.reset();
}

}  // namespace tonlark
