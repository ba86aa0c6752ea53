#pragma once

#include "app/utils/async/clock_timer.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AudioRecorder;
class Clock;
class MicrophonePermission;

// Records the microphone into a voice note's WAV file and reports the input level while it records.
class AiVoiceCapture {
public:
    // amplitude: linear, 0..1; seconds since the start.
    using LevelCallback = std::function<void(double amplitude, double seconds)>;

    virtual ~AiVoiceCapture() = default;
    virtual QCoro::Task<> start(QString path, LevelCallback onLevel) = 0;
    // The finished file, or none when nothing was recorded.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    // Stops and removes the file.
    virtual QCoro::Task<> cancel() = 0;
    virtual QCoro::Task<> dispose() = 0;
};

// The capture over the platform's recorder (16 kHz mono 16-bit WAV, levels every 100 ms on the clock), made on
// first use and kept between recordings.
class DeviceAiVoiceCapture : public AiVoiceCapture {
public:
    using RecorderFactory = std::function<std::unique_ptr<AudioRecorder>()>;
    // The recorder's own cap on one recording.
    static constexpr double kMaxSeconds = 180;

    DeviceAiVoiceCapture(Clock &clock, MicrophonePermission &permission, RecorderFactory makeRecorder);
    ~DeviceAiVoiceCapture() override;

    QCoro::Task<> start(QString path, LevelCallback onLevel) override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<> cancel() override;
    QCoro::Task<> dispose() override;

    // The desktop's microphone through Qt Multimedia, always permitted.
    static std::unique_ptr<DeviceAiVoiceCapture> createDefault(Clock &clock);

private:
    QCoro::Task<bool> mayRecord();
    void stopLevels();

    Clock &m_clock;
    MicrophonePermission &m_permission;
    RecorderFactory m_makeRecorder;
    std::unique_ptr<AudioRecorder> m_device;
    ClockTimer m_levels;
    QString m_path;
    qint64 m_startedMicros = 0;
};
