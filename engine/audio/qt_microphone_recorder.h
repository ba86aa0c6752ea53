#pragma once

#include "engine/audio/audio_recorder.h"
#include "engine/audio/recording_tap.h"

#include <QAudioDevice>
#include <QByteArray>
#include <memory>

class Pcm16MonoConverter;
class QAudioSource;
class QIODevice;

// Records from a microphone through Qt Multimedia: 16 kHz mono 16-bit when the device takes it, else the device's
// own format converted with libswresample. Main thread only.
class QtMicrophoneRecorder : public AudioRecorder {
public:
    // A null device (no input on the machine) never starts.
    explicit QtMicrophoneRecorder(QAudioDevice device);
    ~QtMicrophoneRecorder() override;

    bool record(const std::filesystem::path &file, double maxSeconds) override;
    float updateMetersAndAveragePower() override;
    double currentTime() const override { return m_tap.seconds(); }
    void stop() override;

private:
    void readAvailable();

    QAudioDevice m_device;
    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<Pcm16MonoConverter> m_converter;
    QIODevice *m_input = nullptr;
    QByteArray m_pending;
    RecordingTap m_tap;
};
