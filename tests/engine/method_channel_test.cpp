/*
 * Checks method calls between the two ends of a messenger pair: a handler set at the host end
 * answers what a channel of the same name invokes from the app end. An answer is a success, an
 * error or "not implemented", and it comes back through a callback or an awaited task. Both
 * directions need the event loop to turn, so the tests invoke first, then process events, then
 * look at the answer. Thread changes, careless handlers, replaced handlers and shutdown are
 * covered as well.
 */
#include "engine/method_channel.h"
#include "engine/missing_plugin_exception.h"
#include "engine/platform_exception.h"
#include "tests/engine/event_loop.h"

#include <QThread>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

// Host end answers, App end calls: the two ends of one bus, as the engine sets them up.
struct Bus {
    // Must stay declared before the app end: members are initialised in declaration order, and the
    // app end is made from this one.
    BinaryMessenger host;
    BinaryMessenger app = host.peer();
};

// Turns the callback form into a plain return value by processing events until the answer is
// there. The result is empty if none came within the bounded number of rounds.
std::optional<MethodResponse> call(
    const MethodChannel &channel, const std::string &method, EncodableValue arguments = {})
{
    std::optional<MethodResponse> response;
    channel.invokeMethod(
        method, std::move(arguments), [&response](const MethodResponse &answer) { response = answer; });
    processEventsUntil([&] { return response.has_value(); });
    return response;
}

// The task is taken by value so that it lives in the coroutine's own frame while suspended. The
// output is a reference and has to outlive the wait.
QCoro::Task<> collect(QCoro::Task<MethodResponse> task, std::optional<MethodResponse> &out)
{
    out = co_await std::move(task);
}

// The main thread is taken to be the one the application object belongs to.
bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

TEST(MethodChannel, DeliversEachKindOfAnswer)
{
    Bus bus;
    MethodChannel host(bus.host, "test/answers");
    host.setMethodCallHandler([](const MethodCall &call, MethodResult result) {
        if (call.method == "echo")
            result.success(call.arguments);
        else if (call.method == "fail")
            result.error("bad_input", "Қате", EncodableMap {{"field", "name"}});
        else
            result.notImplemented();
    });
    MethodChannel app(bus.app, "test/answers");

    const std::optional<MethodResponse> echo = call(app, "echo", EncodableList {"ә", 1});
    ASSERT_TRUE(echo && echo->isSuccess());
    EXPECT_EQ(echo->value(), EncodableValue(EncodableList {"ә", 1}));

    const std::optional<MethodResponse> fail = call(app, "fail");
    ASSERT_TRUE(fail && fail->isError());
    EXPECT_EQ(fail->error().code, "bad_input");
    EXPECT_EQ(fail->error().message, "Қате");
    EXPECT_EQ(fail->error().details["field"], EncodableValue("name"));
    try {
        fail->valueOrThrow("fail", app.name());
        // Reached only if the error answer was returned as a value instead of being thrown.
        ADD_FAILURE() << "no exception";
    } catch (const PlatformException &error) {
        EXPECT_EQ(error.code(), "bad_input");
    }

    // The handler exists but does not know this method. The caller gets the same kind of answer as
    // from a channel without a handler.
    const std::optional<MethodResponse> other = call(app, "other");
    ASSERT_TRUE(other && other->isNotImplemented());
    EXPECT_THROW(other->valueOrThrow("other", app.name()), MissingPluginException);
}

TEST(MethodChannel, ChannelWithoutHandlerAnswersNotImplemented)
{
    Bus bus;
    MethodChannel app(bus.app, "test/nobody");
    const std::optional<MethodResponse> response = call(app, "anything");
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(response->isNotImplemented());
    try {
        response->valueOrThrow("anything", app.name());
    } catch (const MissingPluginException &error) {
        EXPECT_STREQ(error.what(), "No implementation found for method anything on channel test/nobody");
    }

    // A handler only answers at its own end: the caller's end having one does not count.
    MethodChannel sameEnd(bus.app, "test/nobody");
    sameEnd.setMethodCallHandler([](const MethodCall &, MethodResult result) { result.success(true); });
    EXPECT_TRUE(call(app, "anything")->isNotImplemented());
}

TEST(MethodChannel, ReplyFromWorkerThreadArrivesOnMainThread)
{
    Bus bus;
    std::thread worker;
    MethodChannel host(bus.host, "test/worker");
    host.setMethodCallHandler([&worker](const MethodCall &call, MethodResult result) {
        // Call and result are copied into the thread, since the handler's parameters are gone once
        // it returns.
        worker = std::thread([call, result] {
            EXPECT_FALSE(onMainThread());
            result.success(call.arguments);
        });
    });
    MethodChannel app(bus.app, "test/worker");
    std::optional<MethodResponse> response;
    bool answeredOnMainThread = false;
    app.invokeMethod("work", 42, [&](const MethodResponse &answer) {
        answeredOnMainThread = onMainThread();
        response = answer;
    });
    // Wait until the handler has started the thread, then join it. The reply has been given by
    // then, but it reaches the callback only in the next round of event processing.
    processEventsUntil([&] { return worker.joinable(); });
    worker.join();
    processEventsUntil([&] { return response.has_value(); });
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(answeredOnMainThread);
    EXPECT_EQ(response->value(), EncodableValue(42));
}

TEST(MethodChannel, AnswersArriveOnALaterTurnAndInCallOrder)
{
    Bus bus;
    MethodChannel host(bus.host, "test/order");
    bool handled = false;
    host.setMethodCallHandler([&handled](const MethodCall &call, MethodResult result) {
        handled = true;
        result.success(call.arguments);
    });
    MethodChannel app(bus.app, "test/order");
    std::vector<std::int64_t> answers;
    // Five calls are queued before any event is processed, so the answers 0 to 4 show that the
    // order of the calls is kept.
    for (int i = 0; i < 5; ++i)
        app.invokeMethod("n", i,
            [&answers](const MethodResponse &answer) { answers.push_back(*answer.value().getIf<std::int64_t>()); });
    EXPECT_FALSE(handled); // nothing runs inside invokeMethod
    processEventsUntil([&] { return answers.size() == 5; });
    EXPECT_EQ(answers, (std::vector<std::int64_t> {0, 1, 2, 3, 4}));
}

TEST(MethodChannel, TaskFormAwaitsTheAnswer)
{
    Bus bus;
    MethodChannel host(bus.host, "test/task");
    host.setMethodCallHandler([](const MethodCall &call, MethodResult result) {
        result.success(EncodableMap {{"method", call.method}});
    });
    MethodChannel app(bus.app, "test/task");
    std::optional<MethodResponse> response;
    // A QCoro task starts running at once: the call has been made and the coroutine is suspended
    // at its await when this returns. The response is therefore still empty on the next line.
    QCoro::Task<> running = collect(app.invokeMethod("hello"), response);
    EXPECT_FALSE(response.has_value());
    processEventsUntil([&] { return response.has_value(); });
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->value()["method"], EncodableValue("hello"));
}

TEST(MethodChannel, UnansweredOrThrowingHandlersStillAnswer)
{
    Bus bus;
    MethodChannel host(bus.host, "test/careless");
    host.setMethodCallHandler([](const MethodCall &call, MethodResult result) {
        if (call.method == "throw")
            throw std::runtime_error("boom");
        if (call.method == "twice") {
            result.success(1);
            result.success(2);
        }
        // "drop": the result goes out of scope unanswered.
    });
    MethodChannel app(bus.app, "test/careless");
    // Destroying the result unanswered produces an error answer of its own, so a caller is not
    // left waiting.
    EXPECT_EQ(call(app, "drop")->error().code, "no_reply");
    // The exception is caught on the way out of the handler and turned into an error answer. It
    // does not escape into the event loop.
    EXPECT_EQ(call(app, "throw")->error().code, "handler_failed");
    // The first answer counts: 1 arrives and the later 2 is ignored.
    EXPECT_EQ(call(app, "twice")->value(), EncodableValue(1));
}

TEST(MethodChannel, DestroyedChannelLeavesOnlyItsOwnHandler)
{
    Bus bus;
    MethodChannel app(bus.app, "test/lifetime");
    {
        // The inner scope destroys the host channel, and its handler must go with it. The same
        // call then changes from success to "not implemented".
        MethodChannel host(bus.host, "test/lifetime");
        host.setMethodCallHandler([](const MethodCall &, MethodResult result) { result.success(1); });
        EXPECT_TRUE(call(app, "x")->isSuccess());
    }
    EXPECT_TRUE(call(app, "x")->isNotImplemented());

    MethodChannel replaced(bus.host, "test/lifetime");
    replaced.setMethodCallHandler([](const MethodCall &, MethodResult result) { result.success(1); });
    {
        // Same name at the same end, so setting this handler takes the place of the older one.
        MethodChannel newer(bus.host, "test/lifetime");
        newer.setMethodCallHandler([](const MethodCall &, MethodResult result) { result.success(2); });
    }
    // The newer channel removed its own handler; the older one had been replaced and stays replaced.
    EXPECT_TRUE(call(app, "x")->isNotImplemented());
}

TEST(MethodChannel, NothingIsDeliveredAfterShutdown)
{
    Bus bus;
    MethodChannel host(bus.host, "test/shutdown");
    int calls = 0;
    host.setMethodCallHandler([&calls](const MethodCall &, MethodResult result) {
        ++calls;
        result.success();
    });
    MethodChannel app(bus.app, "test/shutdown");
    bool answered = false;
    app.invokeMethod("x", {}, [&answered](const MethodResponse &) { answered = true; });
    // The call is already queued but not yet delivered, as no event has been processed since it
    // was made. Shutdown has to discard it.
    bus.host.shutdown();
    // The condition never holds, so every round is used up. This gives a wrongly kept call or
    // answer the chance to arrive before the checks.
    processEventsUntil([] { return false; });
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(answered);
}
