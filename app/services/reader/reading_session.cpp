/*
 * Measures reading time by adding finished stretches to the one still running, and arms a one-shot
 * timer for whatever is left of the 60 seconds.
 */
#include "app/services/reader/reading_session.h"

#include "app/utils/async/clock.h"

#include <algorithm>

ReadingSession::ReadingSession(Clock &clock, std::function<void()> onCounted)
    : m_clock(clock)
    , m_onCounted(std::move(onCounted))
{
}

void ReadingSession::start(bool fresh)
{
    if (m_disposed || !m_contentLoaded || (m_inFront && !*m_inFront))
        return;
    if (fresh || !m_sessionStart) {
        m_accumulatedMicros = 0;
        m_runningSinceMicros.reset();
        m_timer.cancel();
        m_counted = false;
        m_sessionStart = m_clock.nowUtc();
    }
    // A second start while running keeps the first start mark, so the stretch under way is not cut
    // short.
    if (!m_runningSinceMicros)
        m_runningSinceMicros = m_clock.steadyMicros();
    if (m_counted || m_timer.isActive())
        return;
    // A session paused at 45 s arms a 15 s timer; the lower bound of 1 avoids a zero or negative
    // wait.
    const qint64 remaining = std::clamp<qint64>(kCountedSeconds - elapsedSeconds(), 1, kCountedSeconds);
    m_timer = m_clock.singleShot(std::chrono::seconds(remaining), [this] {
        m_counted = true;
        if (m_onCounted)
            m_onCounted();
    });
}

void ReadingSession::pause()
{
    if (m_runningSinceMicros) {
        m_accumulatedMicros += m_clock.steadyMicros() - *m_runningSinceMicros;
        m_runningSinceMicros.reset();
    }
    m_timer.cancel();
}

void ReadingSession::dispose()
{
    // Set before pausing, so a later start() returns at its first check.
    m_disposed = true;
    pause();
}

qint64 ReadingSession::elapsedSeconds() const
{
    qint64 micros = m_accumulatedMicros;
    if (m_runningSinceMicros)
        micros += m_clock.steadyMicros() - *m_runningSinceMicros;
    return micros / 1'000'000;
}
