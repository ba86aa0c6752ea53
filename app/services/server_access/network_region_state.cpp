/*
 * Judges the age of remembered detection times against the injected clock, and gives out the
 * country only while its time is under a day old.
 */
#include "app/services/server_access/network_region_state.h"

#include "app/platform/system/system_clock.h"
#include "app/utils/async/clock.h"

NetworkRegionState::NetworkRegionState(Clock &clock)
    : m_clock(clock)
{
}

bool NetworkRegionState::isFresh(std::optional<qint64> atUtcMs, std::chrono::milliseconds within) const
{
    if (!atUtcMs)
        return false;
    // Zero counts as fresh, the limit itself does not; a clock set back gives a negative span.
    const qint64 elapsed = m_clock.nowUtcMs() - *atUtcMs;
    return elapsed >= 0 && elapsed < within.count();
}

std::optional<QString> NetworkRegionState::cachedCountryCode() const
{
    if (!countryCode || !isFresh(detectedAtUtcMs, kOfflineLifetime))
        return std::nullopt;
    return countryCode;
}
