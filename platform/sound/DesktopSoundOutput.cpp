#include "platform/sound/DesktopSoundOutput.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/sound/PipeWireSoundOutput.h"
#include "platform/sound/QtSoundOutput.h"

namespace tonlark {

DesktopSoundOutput::DesktopSoundOutput() = default;

DesktopSoundOutput::~DesktopSoundOutput() { stop(); }

SoundOutputFactory DesktopSoundOutput::factory() {
    return [] { return std::make_unique<DesktopSoundOutput>(); };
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
    auto qt = std::make_unique<QtSoundOutput>();
    std::string qtError;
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
