#pragma once

#include "app/controllers/preferences_sync.h"
#include "app/platform/clock.h"

#include <chrono>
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
        co_return stored;
    }

    void dispose() override { disposed = true; }

private:
    Clock &m_clock;
};
