/*
 * Makes sure that one method call gets one reply, however many copies of the result exist and
 * whichever threads use them. The copies share one Call; its atomic flag lets the first answer
 * through, and its destructor sends "no_reply" if the last copy goes without one.
 */
#include "engine/method_result.h"

#include "engine/standard_method_codec.h"

#include <QtGlobal>
#include <atomic>

struct MethodResult::Call {
    explicit Call(BinaryReply reply)
        : reply(std::move(reply))
    {
    }
    ~Call()
    {
        if (!answered.exchange(true))
            reply(
                StandardMethodCodec::encodeErrorEnvelope({"no_reply", "The call was dropped without an answer.", {}}));
    }

    void answer(const QByteArray &bytes)
    {
        // The exchange sets the flag and returns its old value in one step, so of two threads
        // answering together just one sees false and replies.
        if (answered.exchange(true)) {
            qWarning("[Engine] a method call was answered twice; the later answer is ignored");
            return;
        }
        reply(bytes);
    }

    BinaryReply reply;
    std::atomic<bool> answered = false;
};

MethodResult::MethodResult(BinaryReply reply)
    : m_call(std::make_shared<Call>(std::move(reply)))
{
}

void MethodResult::success(const EncodableValue &result) const
{
    // Encoding comes before the flag is set, so if it throws, the call is still open for an error
    // answer.
    m_call->answer(StandardMethodCodec::encodeSuccessEnvelope(result));
}

void MethodResult::error(
    const std::string &code, const std::optional<std::string> &message, const EncodableValue &details) const
{
    m_call->answer(StandardMethodCodec::encodeErrorEnvelope({code, message, details}));
}

void MethodResult::notImplemented() const
{
    // Empty bytes, with no envelope, are the not-implemented reply.
    m_call->answer(QByteArray());
}

bool MethodResult::isAnswered() const
{
    return m_call->answered;
}
