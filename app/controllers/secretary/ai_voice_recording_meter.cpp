/*
 * Tracks the time and loudness of one recording. A reported level is only held until the next
 * tick, which copies it into both level lists, so the lists grow with the ticks and not with the
 * recorder's reports. A start needs both reset and startStopwatch, because reset leaves the
 * stopwatch's count alone.
 */
#include "app/controllers/secretary/ai_voice_recording_meter.h"

#include "app/utils/async/clock.h"

#include <algorithm>
#include <cmath>

void AiVoiceRecordingMeter::reset()
{
    m_elapsed = std::chrono::milliseconds {0};
    m_visibleLevels.clear();
    m_levelHistory.clear();
    m_level = 0;
    m_nativeSeconds = 0;
}

void AiVoiceRecordingMeter::startStopwatch()
{
    m_stopwatchElapsed = 0;
    m_stopwatchStart = m_clock.steadyMicros();
}

void AiVoiceRecordingMeter::stopStopwatch()
{
    // Stopping twice adds nothing, since the start mark is gone after the first time.
    if (m_stopwatchStart) {
        m_stopwatchElapsed += m_clock.steadyMicros() - *m_stopwatchStart;
        m_stopwatchStart.reset();
    }
    updateElapsed();
}

void AiVoiceRecordingMeter::takeLevel(double rms, double seconds)
{
    m_level = levelOf(rms);
    if (std::isfinite(seconds) && seconds >= 0)
        m_nativeSeconds = seconds;
}

void AiVoiceRecordingMeter::reachLimit()
{
    m_nativeSeconds = double(m_limit.count()) / 1000;
}

void AiVoiceRecordingMeter::tick()
{
    updateElapsed();
    m_visibleLevels << m_level;
    m_levelHistory << m_level;
    if (m_visibleLevels.size() > 20)
        m_visibleLevels.removeFirst();
}

void AiVoiceRecordingMeter::updateElapsed()
{
    qint64 watch = m_stopwatchElapsed;
    if (m_stopwatchStart)
        watch += m_clock.steadyMicros() - *m_stopwatchStart;
    const qint64 nativeMs = std::llround(m_nativeSeconds * 1000);
    // With 2,500,000 µs on the watch and 3.0 s from the recorder, 3,000,000 µs wins and gives 3000
    // ms.
    const qint64 micros = watch >= nativeMs * 1000 ? watch : nativeMs * 1000;
    const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(micros));
    m_elapsed = std::min<std::chrono::milliseconds>(duration, m_limit);
}

QList<double> AiVoiceRecordingMeter::levelPreview(const QList<double> &history)
{
    QList<double> preview;
    const qsizetype n = history.size();
    if (n == 0)
        return preview;
    preview.reserve(32);
    // 64 levels give every second one; 8 levels give each one four times.
    for (qsizetype i = 0; i < 32; ++i)
        preview << history[std::min(i * n / 32, n - 1)];
    return preview;
}

double AiVoiceRecordingMeter::levelOf(double rms)
{
    if (!std::isfinite(rms) || rms <= 0)
        return 0;
    // An RMS of 0.1 is -20 dB, so it reads 40 / 55, about 0.73.
    return std::clamp((20 * std::log10(rms) + 60) / 55, 0.0, 1.0);
}
