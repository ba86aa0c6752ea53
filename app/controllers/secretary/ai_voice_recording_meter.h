#pragma once

#include <QList>
#include <chrono>
#include <optional>

class Clock;

// A recording's time and sound levels: the elapsed time (the stopwatch or the recorder's own count, whichever is
// further, never past the limit), the last 20 levels shown while recording and the whole history for the note's
// preview.
class AiVoiceRecordingMeter {
public:
    AiVoiceRecordingMeter(Clock &clock, std::chrono::milliseconds limit)
        : m_clock(clock)
        , m_limit(limit)
    {
    }

    // A new start: no time, no levels.
    void reset();
    void startStopwatch();
    // Stops the stopwatch, keeping what it counted, and updates the elapsed time.
    void stopStopwatch();
    // A level from the recorder and its own count of seconds.
    void takeLevel(double rms, double seconds);
    // The recorder's count stands at the limit.
    void reachLimit();
    // The 100 ms tick: the elapsed time and the next shown level.
    void tick();

    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    QList<double> levels() const { return m_visibleLevels; }
    QList<double> preview() const { return levelPreview(m_levelHistory); }

    // The 32-value preview of a recording's levels; empty for an empty history.
    static QList<double> levelPreview(const QList<double> &history);
    // Linear RMS amplitude as a 0..1 level: -60 dBFS and below read 0, -5 dBFS and above 1.
    static double levelOf(double rms);

private:
    void updateElapsed();

    Clock &m_clock;
    std::chrono::milliseconds m_limit;
    std::chrono::milliseconds m_elapsed {0};
    QList<double> m_visibleLevels;
    QList<double> m_levelHistory;
    double m_level = 0;
    double m_nativeSeconds = 0;
    std::optional<qint64> m_stopwatchStart; // steady micros while running
    qint64 m_stopwatchElapsed = 0;
};
