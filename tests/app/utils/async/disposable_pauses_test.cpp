/*
 * Checks on a fake clock that a pause lasts its time unless endAll() cuts it short. Coroutines
 * wait on the pauses and note when they resume, while the test moves time by hand. Once endAll()
 * has been called, the object lets new pauses through at once.
 */
#include "app/utils/async/disposable_pauses.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Records when the pause it waits on ended, in the clock's milliseconds.
QCoro::Task<> recordEnd(
    DisposablePauses &pauses, Clock &clock, std::chrono::milliseconds duration, std::optional<qint64> &endedAt)
{
    QCoro::Task<> pause = pauses.pause(duration);
    co_await std::move(pause);
    endedAt = clock.steadyMicros() / 1000;
}

TEST(DisposablePauses, APauseRunsItsTimeAndEndAllEndsTheRestAtOnceLeavingNoTimer)
{
    FakeClock clock;
    const qint64 start = clock.steadyMicros() / 1000;
    DisposablePauses pauses(clock);
    std::optional<qint64> shortEnd;
    std::optional<qint64> longEnd;
    // The coroutine runs up to its wait within this call, so its timer is set before the clock
    // moves.
    QCoro::Task<> shortWait = recordEnd(pauses, clock, 100ms, shortEnd);
    QCoro::Task<> longWait = recordEnd(pauses, clock, 10min, longEnd);

    clock.advance(100ms);
    EXPECT_EQ(shortEnd, start + 100);
    EXPECT_FALSE(longEnd);

    pauses.endAll();
    EXPECT_EQ(longEnd, start + 100) << "ended inside endAll";
    EXPECT_EQ(clock.pendingTimerCount(), 0);

    std::optional<qint64> lateEnd;
    QCoro::Task<> lateWait = recordEnd(pauses, clock, 1h, lateEnd);
    EXPECT_EQ(lateEnd, start + 100) << "a pause after endAll does not wait";
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST(DisposablePauses, AWaiterMayDestroyTheOwnerWhenItsPauseEnds)
{
    FakeClock clock;
    auto pauses = std::make_unique<DisposablePauses>(clock);
    bool ended = false;
    // Captures nothing and takes references as parameters, so the suspended coroutine does not
    // depend on the lambda object.
    auto waiter = [](std::unique_ptr<DisposablePauses> &owner, bool &ended) -> QCoro::Task<> {
        QCoro::Task<> pause = owner->pause(1h);
        co_await std::move(pause);
        owner.reset();
        ended = true;
    };
    QCoro::Task<> waiting = waiter(pauses, ended);
    // The waiter resumes inside this call and destroys the object whose endAll() is still running,
    // so endAll() must not touch its members after that.
    pauses->endAll();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(pauses);
}

} // namespace
