/*
 * Carries method calls both ways over a messenger, as encoded bytes. An outgoing call is encoded
 * and sent under the channel's name; its reply goes through decodeAnswer and then either resumes a
 * waiting coroutine or reaches a callback. An incoming message is wrapped in a MethodResult first
 * and decoded second, so that a bad message or a throwing handler can still be answered. The
 * handler id ties an installed handler to this channel, for its later removal.
 */
#include "engine/method_channel.h"

#include "engine/codec_error.h"
#include "engine/standard_method_codec.h"

#include <coroutine>
#include <optional>

namespace {

MethodResponse decodeAnswer(const QByteArray &bytes)
{
    // This runs inside the messenger's reply callback, where the caller could not catch an
    // exception, so a malformed reply becomes an ordinary error response with the code
    // "decode_error".
    try {
        return StandardMethodCodec::decodeEnvelope(bytes);
    } catch (const CodecError &error) {
        return MethodResponse::error({"decode_error", std::string(error.what()), {}});
    }
}

// Suspends a coroutine until the messenger delivers the answer. The answer always arrives on a later turn of the
// event loop, so the coroutine is suspended before it can be resumed.
class ResponseAwaiter {
public:
    ResponseAwaiter(BinaryMessenger messenger, std::string channel, QByteArray message)
        : m_messenger(std::move(messenger))
        , m_channel(std::move(channel))
        , m_message(std::move(message))
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // Capturing this is valid because the awaiter is a temporary in the suspended coroutine's
        // frame, which stays in place until the resume.
        m_messenger.send(m_channel, m_message, [this, waiting](const QByteArray &reply) {
            // The response must be stored before the resume, since await_resume moves it out at
            // once. Nothing may touch this awaiter after the resume: the coroutine may have run on
            // and destroyed it.
            m_response = decodeAnswer(reply);
            waiting.resume();
        });
    }
    MethodResponse await_resume() { return std::move(*m_response); }

private:
    BinaryMessenger m_messenger;
    std::string m_channel;
    QByteArray m_message;
    std::optional<MethodResponse> m_response;
};

} // namespace

MethodChannel::MethodChannel(BinaryMessenger messenger, std::string name)
    : m_messenger(std::move(messenger))
    , m_name(std::move(name))
{
}

MethodChannel::~MethodChannel()
{
    // An id of 0 means that this channel has no handler installed.
    if (m_handlerId != 0)
        m_messenger.removeMessageHandler(m_name, m_handlerId);
}

QCoro::Task<MethodResponse> MethodChannel::invokeMethod(std::string method, EncodableValue arguments) const
{
    // Copies: the channel may be gone by the time the answer arrives.
    BinaryMessenger messenger = m_messenger;
    std::string channel = m_name;
    const QByteArray message = StandardMethodCodec::encodeMethodCall({std::move(method), std::move(arguments)});
    co_return co_await ResponseAwaiter(std::move(messenger), std::move(channel), message);
}

void MethodChannel::invokeMethod(
    std::string method, EncodableValue arguments, std::function<void(const MethodResponse &)> onResponse) const
{
    const QByteArray message = StandardMethodCodec::encodeMethodCall({std::move(method), std::move(arguments)});
    // The lambda owns the callback and captures nothing of the channel, so the channel may be
    // destroyed before the reply comes. An empty callback makes the call fire-and-forget.
    m_messenger.send(m_name, message, [onResponse = std::move(onResponse)](const QByteArray &reply) {
        if (onResponse)
            onResponse(decodeAnswer(reply));
    });
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!handler) {
        if (m_handlerId != 0)
            m_messenger.removeMessageHandler(m_name, m_handlerId);
        m_handlerId = 0;
        return;
    }
    m_handlerId = m_messenger.setMessageHandler(
        m_name, [handler = std::move(handler)](const QByteArray &message, BinaryReply reply) {
            MethodResult result(std::move(reply));
            MethodCall call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message);
            } catch (const CodecError &error) {
                result.error("decode_error", std::string(error.what()));
                return;
            }
            try {
                // The handler gets a copy of result and may keep it to answer later. If it answers
                // and then throws, the error below comes second and is ignored.
                handler(call, result);
            } catch (const std::exception &error) {
                // A throwing handler must not take the event loop down; its caller gets an error instead.
                result.error("handler_failed", std::string(error.what()));
            }
        });
}
