#pragma once

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

// Sends the events of one listened event channel. Callable from any thread; the listener gets the events on the
// main thread, in the order they were sent from one thread. Nothing is sent after endOfStream.
class EventSink {
public:
    EventSink(BinaryMessenger messenger, std::string channel);

    void success(const EncodableValue &event) const;
    void error(const std::string &code, const std::optional<std::string> &message = std::nullopt,
        const EncodableValue &details = {}) const;
    void endOfStream() const;

private:
    BinaryMessenger m_messenger;
    std::string m_channel;
    std::shared_ptr<std::atomic<bool>> m_ended; // shared by copies
};
