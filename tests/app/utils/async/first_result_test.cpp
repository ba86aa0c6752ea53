/*
 * Races coroutines against each other on a fake clock and checks both the winner and the moment of
 * the decision. An entrant without a value or with an exception does not end the race; only the
 * last such one yields an empty result. The tasks are passed as functions, so firstResult starts
 * them itself.
 */
#include "app/utils/async/first_result.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QString>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One entrant: waits, then yields its value, none, or a failure.
struct Entrant {
    std::chrono::milliseconds after;
    std::optional<QString> value;
    bool fails = false;
};

// The entrant is taken by value, so it stays alive in the coroutine's frame during the delay.
QCoro::Task<std::optional<QString>> enter(Clock *clock, Entrant entrant)
{
    co_await clock->delay(entrant.after);
    if (entrant.fails)
        throw std::runtime_error("entrant failed");
    co_return entrant.value;
}

} // namespace

TEST(FirstResult, TheFirstValueInTimeWinsAndFailuresCountAsNone)
{
    const struct {
        const char *name;
        std::vector<Entrant> entrants;
        std::optional<QString> expected;
        // Simulated time until the decision. In the first row the entrant at 100ms has nothing,
        // the one at 200ms wins, and the one at 300ms comes too late.
        std::chrono::milliseconds decidedAfter;
    } rows[] = {
        {"fasterLaterEntrantWins", {{300ms, u"a"_s}, {100ms, std::nullopt}, {200ms, u"c"_s}}, u"c"_s, 200ms},
        {"failureIsNoValue", {{100ms, u"a"_s, true}, {200ms, u"b"_s}}, u"b"_s, 200ms},
        {"allWithoutValueWaitForTheLast", {{100ms, std::nullopt}, {400ms, std::nullopt, true}}, std::nullopt, 400ms},
        {"noEntrants", {}, std::nullopt, 0ms},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeClock clock;
        std::vector<std::function<QCoro::Task<std::optional<QString>>()>> starts;
        // Copies the entrant but only refers to the clock, which must outlive the losers still
        // waiting on it.
        for (const Entrant &entrant : row.entrants)
            starts.push_back([&clock, entrant] { return enter(&clock, entrant); });
        const qint64 start = clock.nowUtcMs();

        EXPECT_EQ(runTask(clock, firstResult<QString>(std::move(starts))), row.expected);
        EXPECT_EQ(clock.nowUtcMs() - start, row.decidedAfter.count());
        clock.advance(1s); // the entrants that lost finish and drop their results
    }
}
