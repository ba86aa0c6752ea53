/*
 * Checks that a coroutine waiting for a Qt signal resumes once, on a later turn of the event loop,
 * however often the signal comes. The helper coroutines count their resumptions or store the
 * result, and the tests emit by renaming a QObject and then run the pending events. With a limit,
 * the wait also tells whether the signal came.
 */
#include "app/utils/async/next_emission.h"
#include "app/utils/async/one_shot_signal.h"
#include "tests/support/run_task.h"

#include <QObject>
#include <optional>
#include <gtest/gtest.h>

namespace {

// Waits for one emission, then for a signal that never comes.
QCoro::Task<> waitThenHold(QObject *sender, int &resumed, OneShotSignal &hold, bool &passedTheHold)
{
    // objectNameChanged is emitted only when the name differs, so the tests use a new name each
    // time.
    co_await nextEmission(sender, &QObject::objectNameChanged);
    ++resumed;
    co_await hold.wait();
    passedTheHold = true;
}

QCoro::Task<> waitWithin(QObject *sender, std::chrono::milliseconds limit, std::optional<bool> &came)
{
    came = co_await nextEmission(sender, &QObject::objectNameChanged, limit);
}

QCoro::Task<> waitOnce(QObject *sender, int &resumed)
{
    co_await nextEmission(sender, &QObject::objectNameChanged);
    ++resumed;
}

} // namespace

TEST(NextEmission, ResumesOnceOnALaterTurnHoweverOftenTheSignalCameInOneTurn)
{
    QObject sender;
    int resumed = 0;
    OneShotSignal hold;
    bool passedTheHold = false;
    QCoro::Task<> waiting = waitThenHold(&sender, resumed, hold, passedTheHold);
    sender.setObjectName(QStringLiteral("a"));
    sender.setObjectName(QStringLiteral("b"));
    sender.setObjectName(QStringLiteral("c"));
    EXPECT_EQ(resumed, 0); // never inside the emission

    runPendingEvents();
    EXPECT_EQ(resumed, 1);
    // A stray second resumption would have pushed the waiter past a signal nobody completed.
    EXPECT_FALSE(passedTheHold);

    // The waiter resumes inside complete(), with no turn of the event loop.
    hold.complete();
    EXPECT_TRUE(passedTheHold);
}

TEST(NextEmission, LaterEmissionsAfterTheWaitEndedAreHarmless)
{
    QObject sender;
    int resumed = 0;
    {
        // The task ends with this block, so the last rename happens with no waiter left.
        QCoro::Task<> waiting = waitOnce(&sender, resumed);
        sender.setObjectName(QStringLiteral("a"));
        sender.setObjectName(QStringLiteral("b")); // still queued when the waiter's frame ends
        runPendingEvents();
    }
    sender.setObjectName(QStringLiteral("c"));
    runPendingEvents();
    EXPECT_EQ(resumed, 1);
}

TEST(NextEmission, AWaitWithALimitTellsTheSignalFromTheLimitAndResumesOnce)
{
    QObject sender;
    std::optional<bool> came;
    // An hour cannot pass during the test, so only the signal can end this wait.
    QCoro::Task<> waiting = waitWithin(&sender, std::chrono::hours(1), came);
    sender.setObjectName(QStringLiteral("a"));
    sender.setObjectName(QStringLiteral("b"));
    EXPECT_FALSE(came.has_value()); // never inside the emission
    runPendingEvents();
    EXPECT_EQ(came, std::optional(true));

    std::optional<bool> timedOut;
    QCoro::Task<> expiring = waitWithin(&sender, std::chrono::milliseconds(0), timedOut);
    // Even a limit of zero needs the event loop, and not necessarily just one turn. The bound of
    // 100 turns lets the test fail instead of hanging.
    for (int turn = 0; turn < 100 && !timedOut; ++turn)
        runPendingEvents();
    EXPECT_EQ(timedOut, std::optional(false));
    sender.setObjectName(QStringLiteral("c")); // after the wait ended: harmless
    runPendingEvents();
    // A late signal must not turn the stored false into true.
    EXPECT_EQ(timedOut, std::optional(false));
}
