#pragma once

#include "app/utils/async/single_flight.h"

#include <QString>
#include <chrono>
#include <optional>

class Clock;

// What region detection knows, shared by every NetworkRegionService of the process (screens and services make
// their own): the last country found and when, when the last attempt ended, and the detection under way.
class NetworkRegionState {
public:
    static constexpr std::chrono::hours kOfflineLifetime {24};

    explicit NetworkRegionState(Clock &clock);

    // The process's state, on the system clock, created on first use and empty at every launch.
    static NetworkRegionState &process();

    Clock &clock() const { return m_clock; }

    // True when the time lies at most `within` in the past (a time in the future is not fresh).
    bool isFresh(std::optional<qint64> atUtcMs, std::chrono::milliseconds within) const;
    // The country when it was detected within the last 24 hours, otherwise none. Starts nothing.
    std::optional<QString> cachedCountryCode() const;

    std::optional<QString> countryCode;
    std::optional<qint64> detectedAtUtcMs;
    // When the last detection ended, with or without a country.
    std::optional<qint64> lastAttemptAtUtcMs;
    SingleFlight<std::optional<QString>> pendingDetection;

private:
    Clock &m_clock;
};
