/*
 * Turns bus messages on one channel name into a stream between a listener and a producer. The
 * listener installs a handler for events and then sends "listen"; the producer's handler decodes
 * that call and runs onListen with an EventSink, whose messages travel back to the listener's
 * handler. The two roles belong on opposite ends of the bus: at the same end they would replace
 * each other, since a name has one handler per end. An id of 0 means that nothing is installed.
 */
#include "engine/event_channel.h"

#include "engine/codec_error.h"
#include "engine/method_result.h"
#include "engine/standard_method_codec.h"

#include <memory>

EventChannel::EventChannel(BinaryMessenger messenger, std::string name)
    : m_messenger(std::move(messenger))
    , m_name(std::move(name))
{
}

EventChannel::~EventChannel()
{
    // Removal goes by id, so a handler that another channel object has since set under this name
    // stays.
    if (m_producerId != 0)
        m_messenger.removeMessageHandler(m_name, m_producerId);
    if (m_listenerId != 0)
        m_messenger.removeMessageHandler(m_name, m_listenerId);
}

void EventChannel::setStreamHandler(StreamHandler handler)
{
    if (!handler.onListen) {
        if (m_producerId != 0)
            m_messenger.removeMessageHandler(m_name, m_producerId);
        m_producerId = 0;
        return;
    }
    // Listening twice without a cancel restarts the stream, as the toolkit does: the old one is cancelled first.
    auto listening = std::make_shared<bool>(false);
    // The flag is shared because send runs a copy of the handler, and a plain bool would change
    // only in that copy. The lambda holds the messenger and name rather than this, so the sinks it
    // makes do not depend on this object.
    m_producerId = m_messenger.setMessageHandler(m_name,
        [handler = std::move(handler), listening, messenger = m_messenger, name = m_name](
            const QByteArray &message, BinaryReply reply) {
            MethodResult result(std::move(reply));
            MethodCall call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message);
            } catch (const CodecError &error) {
                result.error("decode_error", std::string(error.what()));
                return;
            }
            const auto answer = [&result](const std::optional<MethodError> &error) {
                if (error)
                    result.error(error->code, error->message, error->details);
                else
                    result.success();
            };
            if (call.method == "listen") {
                if (*listening && handler.onCancel)
                    handler.onCancel({});
                *listening = true;
                answer(handler.onListen(call.arguments, EventSink(messenger, name)));
            } else if (call.method == "cancel") {
                // A second cancel in a row, or one before any listen, ends here without running
                // onCancel.
                if (!*listening) {
                    result.error("error", "No active stream to cancel");
                    return;
                }
                *listening = false;
                answer(handler.onCancel ? handler.onCancel(call.arguments) : std::nullopt);
            } else {
                result.notImplemented();
            }
        });
}

void EventChannel::listen(const EncodableValue &arguments, std::function<void(const EventMessage &)> onEvent,
    std::function<void(const MethodResponse &)> onListenAnswer)
{
    // The events arrive as messages on the channel's own name, so the listener installs a handler for them.
    m_listenerId = m_messenger.setMessageHandler(
        m_name, [onEvent = std::move(onEvent)](const QByteArray &message, BinaryReply reply) {
            reply(QByteArray());
            EventMessage event;
            // An empty message is how EventSink::endOfStream marks the end, so it is told apart
            // before decoding.
            if (message.isEmpty()) {
                event.kind = EventMessage::Kind::EndOfStream;
            } else {
                try {
                    const MethodResponse response = StandardMethodCodec::decodeEnvelope(message);
                    event.kind = response.isError() ? EventMessage::Kind::Error : EventMessage::Kind::Event;
                    event.value = response.value();
                    event.error = response.error();
                } catch (const CodecError &error) {
                    event.kind = EventMessage::Kind::Error;
                    event.error = {"decode_error", std::string(error.what()), {}};
                }
            }
            if (onEvent)
                onEvent(event);
        });
    // Sent after the handler is in place, so events that onListen emits at once find it. The reply
    // callback does not capture this, so the answer may arrive after the channel object is gone.
    m_messenger.send(m_name, StandardMethodCodec::encodeMethodCall({"listen", arguments}),
        [onListenAnswer = std::move(onListenAnswer)](const QByteArray &reply) {
            if (!onListenAnswer)
                return;
            try {
                onListenAnswer(StandardMethodCodec::decodeEnvelope(reply));
            } catch (const CodecError &error) {
                onListenAnswer(MethodResponse::error({"decode_error", std::string(error.what()), {}}));
            }
        });
}

void EventChannel::cancel(const EncodableValue &arguments)
{
    // The handler goes first: events posted but not yet delivered look it up on arrival, find none
    // and are dropped. The cancel is sent without a reply callback, so the producer's answer to it
    // is discarded.
    if (m_listenerId != 0)
        m_messenger.removeMessageHandler(m_name, m_listenerId);
    m_listenerId = 0;
    m_messenger.send(m_name, StandardMethodCodec::encodeMethodCall({"cancel", arguments}));
}
