/*
 * Runs an event channel from both ends of one messenger: a producer at the host end sets a stream
 * handler, and a listener at the peer end asks for the stream. Listening is a call with an answer
 * of its own, separate from the events that follow it. Calls and events are delivered only while
 * the test processes queued events, so the checks come after a wait.
 */
#include "engine/event_channel.h"
#include "engine/method_response.h"
#include "tests/engine/event_loop.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>

TEST(EventChannel, StreamsEventsFromAWorkerToTheListenerInOrder)
{
    BinaryMessenger host;
    EventChannel producer(host, "test/events");
    std::thread worker;
    std::vector<EncodableValue> cancelArguments;
    EncodableValue listenArguments;
    producer.setStreamHandler({[&](const EncodableValue &arguments, EventSink sink) -> std::optional<MethodError> {
                                   listenArguments = arguments;
                                   // The sink is captured by copy because the handler returns at
                                   // once, while the worker goes on sending through it.
                                   worker = std::thread([sink] {
                                       for (int i = 0; i < 3; ++i)
                                           sink.success(EncodableMap {{"event", "progress"}, {"processed", i}});
                                       sink.error("vospel_error", "Тану тоқтатылды.");
                                       sink.endOfStream();
                                       sink.success("after the end"); // dropped
                                   });
                                   // No error means the stream is accepted, which the listener
                                   // sees as a success answer.
                                   return std::nullopt;
                               },
        [&](const EncodableValue &arguments) -> std::optional<MethodError> {
            cancelArguments.push_back(arguments);
            return std::nullopt;
        }});

    EventChannel listener(host.peer(), "test/events");
    std::vector<EventMessage> events;
    bool onMainThread = true;
    std::optional<MethodResponse> listenAnswer;
    listener.listen(
        "args",
        [&](const EventMessage &event) {
            // Once false this stays false, so a single event on another thread is enough to fail
            // the check.
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            events.push_back(event);
        },
        [&](const MethodResponse &answer) { listenAnswer = answer; });
    // The handler runs during event processing, so the thread does not exist before this wait.
    // Joining a thread that was never started would throw.
    processEventsUntil([&] { return worker.joinable(); });
    worker.join();
    // Three progress events, one error and one end make five. The send after the end must not
    // become a sixth.
    processEventsUntil([&] { return events.size() == 5 && listenAnswer; });

    EXPECT_EQ(listenArguments, EncodableValue("args"));
    ASSERT_TRUE(listenAnswer && listenAnswer->isSuccess());
    ASSERT_EQ(events.size(), 5u);
    EXPECT_TRUE(onMainThread);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].kind, EventMessage::Kind::Event);
        EXPECT_EQ(events[i].value["processed"], EncodableValue(i));
    }
    // An error does not close the stream: the end sent after it still arrives.
    EXPECT_EQ(events[3].kind, EventMessage::Kind::Error);
    EXPECT_EQ(events[3].error.code, "vospel_error");
    EXPECT_EQ(events[4].kind, EventMessage::Kind::EndOfStream);

    listener.cancel(7);
    processEventsUntil([&] { return !cancelArguments.empty(); });
    ASSERT_EQ(cancelArguments.size(), 1u);
    EXPECT_EQ(cancelArguments[0], EncodableValue(7));
    // Counted again here because the cancel round has given a late sixth event more turns in which
    // to show up.
    EXPECT_EQ(events.size(), 5u); // nothing after the end of the stream
}

TEST(EventChannel, ListenIsRefusedWithTheHandlersErrorOrNotImplemented)
{
    BinaryMessenger host;
    EventChannel listener(host.peer(), "test/refusing");
    std::optional<MethodResponse> answer;
    listener.listen({}, {}, [&](const MethodResponse &response) { answer = response; });
    processEventsUntil([&] { return answer.has_value(); });
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->isNotImplemented());

    EventChannel producer(host, "test/refusing");
    producer.setStreamHandler({[](const EncodableValue &, EventSink) -> std::optional<MethodError> {
                                   return MethodError {"microphone_denied", "Микрофонға рұқсат беріңіз", {}};
                               },
        {}});
    // Without the reset the old answer would satisfy the wait below at once.
    answer.reset();
    listener.listen({}, {}, [&](const MethodResponse &response) { answer = response; });
    processEventsUntil([&] { return answer.has_value(); });
    ASSERT_TRUE(answer && answer->isError());
    EXPECT_EQ(answer->error().code, "microphone_denied");
}
