/*
 * Plays sound by having a sink on a separate thread read from a device that calls the render
 * procedure. Starting picks a format the default device accepts, brings up the thread, moves a
 * worker object onto it and waits while the worker opens the sink there. From then on the sink's
 * reads drive the rendering, and each read is converted to the chosen format. Later failures
 * travel back to the main thread as queued calls. Stopping closes the worker on its own thread
 * before that thread ends, since the sink and its source must be used and deleted where they live.
 */
#include "platform/sound/QtSoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tonlark {
namespace {

// Serves the sink's reads from the render procedure, converting to the stream's format. The
// scratch is made once, at the largest read the sink asks for at a time (one second).
class RenderDevice final : public QIODevice {
public:
    RenderDevice(SoundRender render, const QAudioFormat& format, QObject* parent)
        : QIODevice(parent), render_(std::move(render)), format_(format),
          scratch_(std::size_t(std::max(1, format.sampleRate()))) {}

    bool isSequential() const override { return true; }
    // Reports a full scratch buffer on top of what the base class holds, so the sink never sees
    // the source run dry. At 48000 Hz mono float that is 192000 bytes.
    qint64 bytesAvailable() const override { return qint64(scratch_.size()) * format_.bytesPerFrame() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const int bytesPerFrame = format_.bytesPerFrame();
        if (bytesPerFrame <= 0) return 0;
        // Rounds down to whole frames and caps at the scratch size, so rendering never needs an
        // allocation. With 4 bytes per frame, a request for 1026 bytes gives 256 frames and
        // returns 1024.
        const std::size_t frames = std::min<std::size_t>(std::size_t(maxSize / bytesPerFrame), scratch_.size());
        if (frames == 0) return 0;
        // Frames the render procedure leaves unwritten play as silence rather than as remains of
        // the previous read.
        std::fill_n(scratch_.data(), frames, 0.0f);
        render_(scratch_.data(), frames);
        const int channels = format_.channelCount();
        if (format_.sampleFormat() == QAudioFormat::Float) {
            auto* out = reinterpret_cast<float*>(data);
            for (std::size_t i = 0; i < frames; ++i) {
                for (int c = 0; c < channels; ++c) *out++ = scratch_[i];
            }
        } else {
            auto* out = reinterpret_cast<qint16*>(data);
            for (std::size_t i = 0; i < frames; ++i) {
                // Clamping comes first because a value beyond full scale would not fit 16 bits:
                // 1.2 becomes 1.0 and then 32767, 0.5 becomes 16384, and -1.0 becomes -32767.
                const float v = std::clamp(scratch_[i], -1.0f, 1.0f);
                const auto s = qint16(std::lround(v * 32767.0f));
                for (int c = 0; c < channels; ++c) *out++ = s;
            }
        }
        return qint64(frames) * bytesPerFrame;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    SoundRender render_;
    QAudioFormat format_;
    std::vector<float> scratch_;
};

// Tries float mono, float stereo, 16-bit mono, then 16-bit stereo, all at the exact rate, since
// nothing here resamples. When none fits, the default format returned is invalid, which `start`
// checks. `readData` relies on these being the only two sample types.
QAudioFormat chooseFormat(const QAudioDevice& device, int rate) {
    for (auto sampleFormat : {QAudioFormat::Float, QAudioFormat::Int16}) {
        for (int channels : {1, 2}) {
            QAudioFormat f;
            f.setSampleRate(rate);
            f.setChannelCount(channels);
            f.setSampleFormat(sampleFormat);
            if (device.isFormatSupported(f)) return f;
        }
    }
    return {};
}

}  // namespace

// Owns the sink and its source on the output's thread.
class QtSoundOutput::Worker final : public QObject {
public:
    // On the output's thread. Empty on success, else the reason.
    QString open(const QAudioDevice& device, const QAudioFormat& format, SoundRender render,
                 std::function<void(std::string)> onFailure) {
        source_ = new RenderDevice(std::move(render), format, this);
        source_->open(QIODevice::ReadOnly);
        sink_ = new QAudioSink(device, format, this);
        // The duration is in microseconds, so this asks for 100 ms: 19200 bytes at 48000 Hz mono
        // float. It has to be set before the sink starts.
        sink_->setBufferSize(format.bytesForDuration(100'000));
        QObject::connect(sink_, &QAudioSink::stateChanged, this, [this, onFailure](QAudio::State) {
            const QAudio::Error e = sink_ ? sink_->error() : QAudio::NoError;
            // An underrun is only a gap in playback and does not count as a failure. `reported_`
            // limits a run to one report.
            if (e == QAudio::NoError || e == QAudio::UnderrunError || reported_) return;
            reported_ = true;
            const std::string text = e == QAudio::OpenError ? "The sound output could not be opened."
                                     : e == QAudio::IOError ? "The sound output stopped."
                                                            : "The sound output failed.";
            // Told on the main thread; the callback checks that its run is still current.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [onFailure, text] { onFailure(text); },
                                      Qt::QueuedConnection);
        });
        sink_->start(source_);
        if (sink_->error() != QAudio::NoError && sink_->error() != QAudio::UnderrunError) {
            close();
            return QStringLiteral("The sound output could not be started.");
        }
        return {};
    }

    // May run twice: a failed `open` closes at once, and `stop` then closes again, finding null
    // pointers. The flag goes up first so that state changes caused by stopping the sink are not
    // told as failures. The sink goes before the source because it reads from it.
    void close() {
        reported_ = true;
        if (sink_) {
            sink_->stop();
            delete sink_;
            sink_ = nullptr;
        }
        if (source_) {
            source_->close();
            delete source_;
            source_ = nullptr;
        }
    }

private:
    QAudioSink* sink_ = nullptr;
    RenderDevice* source_ = nullptr;
    bool reported_ = false;
};

QtSoundOutput::QtSoundOutput() = default;

QtSoundOutput::~QtSoundOutput() { stop(); }

bool QtSoundOutput::start(double sampleRate, SoundRender render, std::function<void(std::string)> onFailure,
                          std::string& error) {
    // Starting while running succeeds without change: the running stream keeps its render
    // procedure, and the new arguments are ignored.
    if (worker_) return true;
    // The upper bound also keeps the rounded rate within an int.
    if (!std::isfinite(sampleRate) || sampleRate < 1 || sampleRate > 1e6) {
        error = "The sound output does not take this rate.";
        return false;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        error = "There is no sound output device.";
        return false;
    }
    const QAudioFormat format = chooseFormat(device, int(std::lround(sampleRate)));
    if (!format.isValid()) {
        error = "The sound output device does not take the sample's format.";
        return false;
    }
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("Sound output"));
    thread_->start();
    // Made without a parent, because Qt does not move an object that has one to another thread.
    worker_ = new Worker;
    worker_->moveToThread(thread_.get());
    QString failure;
    // The blocking call makes the captures by reference valid, since this frame outlives the
    // lambda. It would deadlock if called from the output's own thread.
    QMetaObject::invokeMethod(
        worker_, [&] { failure = worker_->open(device, format, std::move(render), std::move(onFailure)); },
        Qt::BlockingQueuedConnection);
    if (!failure.isEmpty()) {
        error = failure.toStdString();
        stop();
        return false;
    }
    return true;
}

// Blocks until the worker has closed the sink and deleted itself on its thread, which is what ends
// the render calls. Only then is the event loop told to quit, as it has to be running to deliver
// that call. The thread is waited for before its object is destroyed.
void QtSoundOutput::stop() {
    if (!thread_) return;
    if (worker_) {
        Worker* worker = worker_;
        QMetaObject::invokeMethod(
            worker,
            [worker] {
                worker->close();
                delete worker;
            },
            Qt::BlockingQueuedConnection);
        worker_ = nullptr;
    }
    thread_->quit();
    thread_->wait();
    thread_.reset();
}

}  // namespace tonlark
