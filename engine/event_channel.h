#pragma once

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/event_sink.h"
#include "engine/method_error.h"

#include <functional>
#include <optional>
#include <string>

// The native side of an event stream: what runs when the listener subscribes and unsubscribes. Either may refuse
// with an error, which the listener's listen or cancel call receives.
struct StreamHandler {
    std::function<std::optional<MethodError>(const EncodableValue &arguments, EventSink sink)> onListen;
    std::function<std::optional<MethodError>(const EncodableValue &arguments)> onCancel;
};

// One event received by a listener: a value, an error, or the end of the stream.
struct EventMessage {
    enum class Kind { Event, Error, EndOfStream };
    Kind kind = Kind::Event;
    EncodableValue value;
    MethodError error;
};

// A named stream of events over a messenger. The producing side sets a stream handler; the listening side calls
// listen and cancel, which travel as the method calls "listen" and "cancel" on the channel, and receives the events
// as answers sent on the same channel name. One listener per channel. Main thread only.
class EventChannel {
public:
    EventChannel(BinaryMessenger messenger, std::string name);
    ~EventChannel();
    EventChannel(const EventChannel &) = delete;
    EventChannel &operator=(const EventChannel &) = delete;

    const std::string &name() const { return m_name; }

    // Producer side. A default (empty) handler removes it; listen then gets the not-implemented answer.
    void setStreamHandler(StreamHandler handler);

    // Listener side. onListenAnswer, when given, receives the answer to "listen" (an error when refused).
    void listen(const EncodableValue &arguments, std::function<void(const EventMessage &)> onEvent,
        std::function<void(const class MethodResponse &)> onListenAnswer = {});
    void cancel(const EncodableValue &arguments = {});

private:
    BinaryMessenger m_messenger;
    std::string m_name;
    BinaryMessenger::HandlerId m_producerId = 0;
    BinaryMessenger::HandlerId m_listenerId = 0;
};
