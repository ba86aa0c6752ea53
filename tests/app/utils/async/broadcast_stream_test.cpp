/*
 * Checks that a value added to a BroadcastStream reaches its listeners only when the event loop
 * runs, which the tests do by hand with runPendingEvents(). Who receives a value depends on both
 * moments: a listener must be subscribed at the add and still be subscribed at the delivery.
 */
#include "app/utils/async/broadcast_stream.h"
#include "tests/support/run_task.h"

#include <QString>
#include <gtest/gtest.h>

TEST(BroadcastStream, DeliversOnTheNextTurnToTheListenersPresentAtTheAdd)
{
    BroadcastStream<int> stream;
    std::vector<QString> seen;
    Subscription first = stream.listen([&](int value) { seen.push_back(QStringLiteral("first %1").arg(value)); });
    Subscription second = stream.listen([&](int value) { seen.push_back(QStringLiteral("second %1").arg(value)); });
    stream.add(1);
    stream.add(2);
    // Neither value has been delivered yet, but both were added before this subscription, so it
    // misses them.
    Subscription late = stream.listen([&](int value) { seen.push_back(QStringLiteral("late %1").arg(value)); });
    EXPECT_TRUE(seen.empty()); // never inside add()

    runPendingEvents();
    EXPECT_EQ(seen, (std::vector<QString> {"first 1", "second 1", "first 2", "second 2"}));

    seen.clear();
    stream.add(3);
    second.cancel(); // unsubscribed before the delivery: misses it
    runPendingEvents();
    EXPECT_EQ(seen, (std::vector<QString> {"first 3", "late 3"}));
}

TEST(BroadcastStream, AListenerMayUnsubscribeOthersAndTheStreamMayGoAway)
{
    auto stream = std::make_unique<BroadcastStream<QString>>();
    std::vector<QString> seen;
    // Declared before the first listener, whose callback refers to it, and filled in afterwards.
    Subscription second;
    Subscription first = stream->listen([&](const QString &value) {
        seen.push_back(QStringLiteral("first ") + value);
        second.cancel();
    });
    second = stream->listen([&](const QString &value) { seen.push_back(QStringLiteral("second ") + value); });
    stream->add(QStringLiteral("a"));
    runPendingEvents();
    // The first listener cancels the second during this very delivery, so the second never sees
    // the value.
    EXPECT_EQ(seen, (std::vector<QString> {"first a"}));

    stream->add(QStringLiteral("b"));
    stream.reset(); // pending deliveries of a destroyed stream are dropped
    runPendingEvents();
    EXPECT_EQ(seen.size(), 1u);
    first.cancel(); // harmless after the stream is gone
}
