#pragma once

#include "app/utils/async/clock_timer.h"

#include <QDateTime>
#include <functional>
#include <optional>

class Clock;

// The time a reader spends with the program in front, for reading reminders: a stopwatch that runs while in
// front, and a one-shot timer that fires when the session reaches 60 s. Going to the background stops it; the
// next start after a resume is a fresh session. Every wait goes through the clock.
class ReadingSession {
public:
    static constexpr int kCountedSeconds = 60;

    // onCounted runs when the session reaches 60 s (the reader then saves by force).
    ReadingSession(Clock &clock, std::function<void()> onCounted);

    // Starts or resumes the session unless disposed, the content is not loaded or the program is not in front.
    void start(bool fresh = false);
    // The program left the front: the stopwatch stops and the timer is cancelled.
    void pause();
    void dispose();

    void setContentLoaded(bool loaded) { m_contentLoaded = loaded; }
    // None until the platform has reported a state.
    void setInFront(std::optional<bool> inFront) { m_inFront = inFront; }

    std::optional<QDateTime> sessionStart() const { return m_sessionStart; }
    qint64 elapsedSeconds() const;
    bool isCounted() const { return m_counted; }
    bool isTimerArmed() const { return m_timer.isActive(); }

private:
    Clock &m_clock;
    std::function<void()> m_onCounted;
    ClockTimer m_timer;
    std::optional<QDateTime> m_sessionStart;
    qint64 m_accumulatedMicros = 0;
    std::optional<qint64> m_runningSinceMicros;
    bool m_counted = false;
    bool m_disposed = false;
    bool m_contentLoaded = false;
    std::optional<bool> m_inFront;
};
