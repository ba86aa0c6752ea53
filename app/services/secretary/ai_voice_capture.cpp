/*
 * Records the microphone into one file at a time and feeds the input level to a callback. start()
 * settles permission first, then makes the recorder if there is none, and sets the path, the start
 * time and the level timer only after the device has begun. stop() and cancel() end that timer
 * before they touch the recorder, because the timer's callback uses m_device unchecked. The
 * recorder is kept from one recording to the next until dispose() lets it go.
 */
#include "app/services/secretary/ai_voice_capture.h"

#include "app/services/secretary/ai_secretary_state_error.h"
#include "app/utils/async/clock.h"
#include "engine/audio/audio_recorder.h"
#include "engine/audio/desktop_microphone_permission.h"
#include "engine/audio/qt_microphone_recorder.h"

#include <QFile>
#include <QMediaDevices>
#include <QPromise>
#include <cmath>
#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
const QString kMicrophoneRefused = u"Микрофонға рұқсат беріңіз: Баптаулар → Zelmora → Микрофон."_s;
const QString kMicrophoneNotStarted = u"Микрофоннан жазу басталмады."_s;
} // namespace

DeviceAiVoiceCapture::DeviceAiVoiceCapture(Clock &clock, MicrophonePermission &permission, RecorderFactory makeRecorder)
    : m_clock(clock)
    , m_permission(permission)
    , m_makeRecorder(std::move(makeRecorder))
{
}

DeviceAiVoiceCapture::~DeviceAiVoiceCapture() = default;

std::unique_ptr<DeviceAiVoiceCapture> DeviceAiVoiceCapture::createDefault(Clock &clock)
{
    // Static because the capture stores only a reference to the permission object, which has to
    // outlive it.
    static DesktopMicrophonePermission desktop;
    return std::make_unique<DeviceAiVoiceCapture>(
        clock, desktop, [] { return std::make_unique<QtMicrophoneRecorder>(QMediaDevices::defaultAudioInput()); });
}

QCoro::Task<bool> DeviceAiVoiceCapture::mayRecord()
{
    switch (m_permission.status()) {
    case MicrophonePermission::Status::Authorized:
        co_return true;
    case MicrophonePermission::Status::Denied:
    case MicrophonePermission::Status::Restricted:
        co_return false;
    case MicrophonePermission::Status::NotDetermined:
        break;
    }
    // The first time the system asks the user; the answer may come from any thread.
    auto promise = std::make_shared<QPromise<bool>>();
    // The future is taken before the request goes out, so an answer given at once is not lost.
    QFuture<bool> answered = promise->future();
    promise->start();
    m_permission.requestAccess([promise](bool granted) {
        promise->addResult(granted);
        promise->finish();
    });
    const bool granted = co_await answered;
    co_return granted;
}

QCoro::Task<> DeviceAiVoiceCapture::start(QString path, LevelCallback onLevel)
{
    QCoro::Task<bool> asking = mayRecord();
    if (!co_await asking)
        throw AiSecretaryStateError(kMicrophoneRefused);
    if (!m_device)
        m_device = m_makeRecorder();
    // A recorder that does not start (no input device, no sound server) is not a refused permission: the
    // controller shows its own start-failure text for it.
    if (!m_device->record(path.toStdString(), kMaxSeconds))
        throw UserError(kMicrophoneNotStarted);
    m_path = path;
    m_startedMicros = m_clock.steadyMicros();
    m_levels = m_clock.periodic(100ms, [this, onLevel = std::move(onLevel)] {
        // The recorder reports decibels: 0 dB gives 1.0, -20 dB gives 0.1 and -60 dB gives 0.001.
        const double amplitude = std::pow(10.0, double(m_device->updateMetersAndAveragePower()) / 20.0);
        // The steady clock keeps a change of the system time out of the count: 2,500,000
        // microseconds give 2500 ms, passed on as 2.5 seconds.
        const qint64 elapsedMs = (m_clock.steadyMicros() - m_startedMicros) / 1000;
        if (onLevel)
            onLevel(amplitude, double(elapsedMs) / 1000.0);
    });
}

void DeviceAiVoiceCapture::stopLevels()
{
    m_levels.cancel();
}

QCoro::Task<std::optional<QString>> DeviceAiVoiceCapture::stop()
{
    stopLevels();
    if (!m_device)
        co_return std::nullopt;
    m_device->stop();
    // The path is empty once a recording has been stopped or cancelled, so a second stop() returns
    // none instead of the same file again.
    const std::optional<QString> path
        = m_path.isEmpty() || !QFile::exists(m_path) ? std::nullopt : std::optional<QString>(m_path);
    m_path.clear();
    co_return path;
}

QCoro::Task<> DeviceAiVoiceCapture::cancel()
{
    stopLevels();
    if (!m_device)
        co_return;
    m_device->stop();
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
}

QCoro::Task<> DeviceAiVoiceCapture::dispose()
{
    stopLevels();
    m_device.reset();
    co_return;
}
