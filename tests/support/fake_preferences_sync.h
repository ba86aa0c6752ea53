#pragma once

#include "app/controllers/preferences_sync.h"
#include "app/controllers/settings_controller.h"
#include "app/utils/async/clock.h"

#include <QString>
#include <chrono>
#include <memory>
#include <vector>

// The server's copy of the reading preferences for tests: a scripted answer (after an optional delay on the
// test's clock) and a log of reads and pushes.
class FakePreferencesSync : public PreferencesSync {
public:
    explicit FakePreferencesSync(Clock &clock)
        : m_clock(clock)
    {
    }

    bool signedIn = true;
    std::optional<ordered_json> answer;
    std::chrono::milliseconds answerDelay {0};
    std::chrono::milliseconds pushDelay {0};
    bool storesPushes = true;
    int reads = 0;
    std::vector<Update> pushes;
    bool disposed = false;

    QCoro::Task<bool> isLoggedIn() override { co_return signedIn; }

    QCoro::Task<std::optional<ordered_json>> getPreferences() override
    {
        ++reads;
        std::optional<ordered_json> copy = answer; // the answer as it stood when asked
        if (answerDelay.count() > 0)
            co_await m_clock.delay(answerDelay);
        co_return copy;
    }

    QCoro::Task<bool> updatePreferences(Update update) override
    {
        pushes.push_back(update);
        const bool stored = storesPushes;
        if (pushDelay.count() > 0)
            co_await m_clock.delay(pushDelay);
        co_return stored;
    }

    void dispose() override { disposed = true; }

private:
    Clock &m_clock;
};

// A country found `delay` after it is asked; a plain function, so that it outlives no lambda.
inline QCoro::Task<std::optional<QString>> detectCountryAfter(
    Clock &clock, std::chrono::milliseconds delay, std::optional<QString> country)
{
    co_await clock.delay(delay);
    co_return country;
}

// A settings controller's services for tests: the given store and server copy, and a country found after `delay`.
inline SettingsController::Dependencies testSettingsDependencies(Clock &clock, std::shared_ptr<KvStore> store,
    std::shared_ptr<PreferencesSync> sync, std::optional<QString> country, std::chrono::milliseconds delay)
{
    return SettingsController::Dependencies {.clock = clock,
        .store = std::move(store),
        .sync = std::move(sync),
        .detectCountry = [&clock, country, delay](bool) { return detectCountryAfter(clock, delay, country); },
        .adoptRemoteVoice = nullptr};
}
