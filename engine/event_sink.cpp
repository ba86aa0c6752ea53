/*
 * Encodes events into envelopes and sends them on the channel until the stream ends; copies of a
 * sink share m_ended, so ending one silences the others.
 */
#include "engine/event_sink.h"

#include "engine/standard_method_codec.h"

EventSink::EventSink(BinaryMessenger messenger, std::string channel)
    : m_messenger(std::move(messenger))
    , m_channel(std::move(channel))
    , m_ended(std::make_shared<std::atomic<bool>>(false))
{
}

void EventSink::success(const EncodableValue &event) const
{
    if (*m_ended)
        return;
    m_messenger.send(m_channel, StandardMethodCodec::encodeSuccessEnvelope(event));
}

void EventSink::error(
    const std::string &code, const std::optional<std::string> &message, const EncodableValue &details) const
{
    if (*m_ended)
        return;
    m_messenger.send(m_channel, StandardMethodCodec::encodeErrorEnvelope({code, message, details}));
}

void EventSink::endOfStream() const
{
    // The exchange lets one caller through, so even concurrent calls send a single end message.
    if (m_ended->exchange(true))
        return;
    m_messenger.send(m_channel, QByteArray());
}
