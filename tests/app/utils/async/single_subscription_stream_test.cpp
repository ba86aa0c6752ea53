/*
 * Exercises a SingleSubscriptionStream from both ends: producers add values and errors or close
 * it, and a consumer either listens with callbacks or pulls with next(). Events added before a
 * consumer exists are kept in order. Callback deliveries wait for the event loop, so those tests
 * run pending events before they look at the results. The remaining tests cover cancellation,
 * destruction and the producer's hooks.
 */
#include "app/utils/async/single_subscription_stream.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QCoro::Task<std::vector<int>> pullAll(SingleSubscriptionStream<int> &stream)
{
    std::vector<int> values;
    // The condition tests the optional, not the number, so a value of 0 would not end the loop. An
    // error event would leave the loop as an exception.
    while (const std::optional<int> value = co_await stream.next())
        values.push_back(*value);
    co_return values;
}

QCoro::Task<> produce(Clock &clock, SingleSubscriptionStream<int> &stream)
{
    for (int i = 1; i <= 3; ++i) {
        co_await clock.delay(1s);
        stream.add(i);
    }
    // Without the close, pullAll would wait for a fourth event and never return.
    stream.close();
}

} // namespace

TEST(SingleSubscriptionStream, KeepsEventsUntilTheConsumerListensAndEndsWithDone)
{
    SingleSubscriptionStream<int> stream;
    stream.add(1);
    stream.addError(std::make_exception_ptr(std::runtime_error("cut")));
    stream.add(2);
    stream.close();
    stream.add(3); // after the end: ignored

    std::vector<QString> seen;
    Subscription subscription = stream.listen([&](int value) { seen.push_back(QString::number(value)); },
        [&](std::exception_ptr) { seen.push_back(QStringLiteral("error")); },
        [&] { seen.push_back(QStringLiteral("done")); });
    // listen() returns before it delivers the backlog, so nothing has been seen yet.
    EXPECT_TRUE(seen.empty());
    runPendingEvents();
    EXPECT_EQ(seen, (std::vector<QString> {"1", "error", "2", "done"}));
    // The single subscription stays used up even after the stream is done, so a second listen()
    // throws.
    EXPECT_THROW((void)stream.listen([](int) {}), std::logic_error);
}

TEST(SingleSubscriptionStream, APullingConsumerWaitsForEachEventInOrder)
{
    FakeClock clock;
    SingleSubscriptionStream<int> stream;
    // The producer runs up to its first delay, then adds 1, 2 and 3 at one-second steps while
    // pullAll is waiting for them.
    QCoro::Task<> producer = produce(clock, stream);
    EXPECT_EQ(runTask(clock, pullAll(stream)), (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(runTask(clock, stream.next()), std::nullopt); // stays ended
}

TEST(SingleSubscriptionStream, APulledErrorIsThrownInItsPlace)
{
    FakeClock clock;
    SingleSubscriptionStream<int> stream;
    stream.add(7);
    stream.addError(std::make_exception_ptr(std::runtime_error("cut")));
    EXPECT_EQ(runTask(clock, stream.next()), 7);
    // The error keeps its place in the queue: the first pull returns 7 and the second one throws.
    EXPECT_THROW(runTask(clock, stream.next()), std::runtime_error);
}

TEST(SingleSubscriptionStream, AWaitingConsumerLearnsTheStreamWasDestroyed)
{
    FakeClock clock;
    auto stream = std::make_unique<SingleSubscriptionStream<int>>();
    // The pull starts on an empty stream and is still waiting when the stream goes away. It must
    // then finish with no value instead of hanging.
    QCoro::Task<std::optional<int>> pending = stream->next();
    stream.reset();
    EXPECT_EQ(runTask(clock, std::move(pending)), std::nullopt);
}

TEST(SingleSubscriptionStream, CancellingTheSubscriptionStopsDeliveries)
{
    SingleSubscriptionStream<int> stream;
    std::vector<int> seen;
    // Declared before listen() because the callback cancels through it. Delivery is deferred, so
    // the variable is assigned by the time the callback runs.
    Subscription subscription;
    subscription = stream.listen([&](int value) {
        seen.push_back(value);
        subscription.cancel();
    });
    stream.add(1);
    stream.add(2);
    runPendingEvents();
    // Both values were queued before delivery began. Cancelling while 1 is handled drops the 2
    // behind it.
    EXPECT_EQ(seen, (std::vector<int> {1}));
}

TEST(SingleSubscriptionStream, TheProducersHooksRunWhenTheConsumerArrivesAndWhenItLeaves)
{
    const struct {
        const char *name;
        bool cancelByDestroying;
    } rows[] = {{"cancelled", false}, {"destroyed", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        int listens = 0;
        int cancels = 0;
        auto stream = std::make_unique<SingleSubscriptionStream<int>>();
        stream->setOnListen([&listens] { ++listens; });
        stream->setOnCancel([&cancels] { ++cancels; });
        EXPECT_EQ(listens, 0);

        Subscription subscription = stream->listen([](int) {});
        EXPECT_EQ(listens, 1);
        // A consumer's subscription can end through its own cancel() or through destruction of the
        // stream, and both must call the cancel hook.
        if (row.cancelByDestroying)
            stream.reset();
        else
            subscription.cancel();

        EXPECT_EQ(cancels, 1);
        if (stream) {
            EXPECT_TRUE(stream->isCancelled());
        }
        // In the cancelled row this destroys the stream after the hook has run, and the count must
        // stay at 1. In the destroyed row the pointer is already null and the reset does nothing.
        stream.reset();
        EXPECT_EQ(cancels, 1) << "the cancel hook runs once";
    }
}
