/*
 * Checks that cancelling a token runs the callbacks still subscribed, once each, and that a
 * subscription can be dropped even while they run.
 */
#include "app/utils/async/cancellation.h"

#include <gtest/gtest.h>
#include <optional>

TEST(Cancellation, CallbacksRunOnceAndOnlyWhileSubscribed)
{
    CancellationToken token;
    int kept = 0;
    int dropped = 0;
    Subscription keep = token.onCancel([&] { ++kept; });
    Subscription drop = token.onCancel([&] { ++dropped; });
    drop.cancel();
    // Copies share one state, so cancelling both still counts once.
    CancellationToken copy = token;
    copy.cancel();
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);
    int late = 0;
    Subscription afterwards = token.onCancel([&] { ++late; });
    // On a token already cancelled the callback runs inside onCancel itself.
    EXPECT_EQ(late, 1);
}

TEST(Cancellation, ACallbackThatDropsALaterSubscriptionStopsIt)
{
    CancellationToken token;
    int later = 0;
    std::optional<Subscription> second;
    // Destroying the subscription is enough to stop it.
    Subscription first = token.onCancel([&] { second.reset(); });
    second = token.onCancel([&] { ++later; });
    token.cancel();
    EXPECT_EQ(later, 0);
}
