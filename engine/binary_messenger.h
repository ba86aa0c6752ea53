#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Answers one message. Callable from any thread, once; empty bytes mean "not implemented".
using BinaryReply = std::function<void(const QByteArray &reply)>;
// Receives the messages of one channel, on the main thread.
using BinaryMessageHandler = std::function<void(const QByteArray &message, BinaryReply reply)>;

// One end of the in-process message bus between host and App. A bus has two ends, the host's and App's (peer());
// each end has its own handlers by channel name, and what one end sends reaches the handler of the same channel
// name at the other end, so both sides may use one channel name, as a method channel called both ways or an event
// channel does. Messages reach their handler, and replies reach their sender, on the main thread, always on a
// later turn of the event loop (never inside send or inside the handler's reply), whichever thread sent or
// answered. A message for a channel without a handler gets the empty (not-implemented) reply.
//
// The messenger is a handle: copies share the bus, so channels and App may keep their own copy. After shutdown
// nothing more is delivered at either end, neither messages nor replies.
class BinaryMessenger {
public:
    using HandlerId = std::uint64_t;

    // A new bus; this handle is its host end.
    BinaryMessenger();

    // The other end of the same bus.
    BinaryMessenger peer() const;

    // Thread-safe. onReply may be empty when the sender wants no answer.
    void send(const std::string &channel, const QByteArray &message, BinaryReply onReply = {}) const;

    // Main thread only. Replaces any handler of the channel; an empty handler removes it. Returns an id for
    // removeMessageHandler (0 when the handler was removed).
    HandlerId setMessageHandler(const std::string &channel, BinaryMessageHandler handler) const;
    // Removes the channel's handler only when it is still the one that got this id.
    void removeMessageHandler(const std::string &channel, HandlerId id) const;

    // Main thread only: stops every delivery, drops every handler.
    void shutdown() const;
    bool isShutDown() const;

private:
    struct Bus;
    BinaryMessenger(std::shared_ptr<Bus> bus, int end);

    std::shared_ptr<Bus> m_bus;
    int m_end = 0;
};
