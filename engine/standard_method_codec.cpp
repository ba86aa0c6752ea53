/*
 * Turns method calls and their answers into bytes and back by chaining StandardMessageCodec values
 * in one buffer. The readers share a position that each readValue moves on, so fields must be read
 * in the order they were written, and a decode that reads values ends by requiring that no bytes
 * are left.
 */
#include "engine/standard_method_codec.h"

#include "engine/codec_error.h"
#include "engine/standard_message_codec.h"

namespace {

constexpr char kSuccess = 0;
constexpr char kError = 1;

void expectEnd(const QByteArray &bytes, qsizetype position)
{
    if (position != bytes.size())
        throw CodecError("trailing bytes after the message");
}

} // namespace

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall &call)
{
    QByteArray out;
    StandardMessageCodec::writeValue(out, call.method);
    StandardMessageCodec::writeValue(out, call.arguments);
    return out;
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray &bytes)
{
    qsizetype position = 0;
    EncodableValue name = StandardMessageCodec::readValue(bytes, position);
    const std::string *method = name.getIf<std::string>();
    if (!method)
        throw CodecError("method call without a method name");
    // The braces evaluate left to right and position already stands behind the name, so this reads
    // the arguments.
    MethodCall call {*method, StandardMessageCodec::readValue(bytes, position)};
    expectEnd(bytes, position);
    return call;
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue &result)
{
    QByteArray out(1, kSuccess);
    StandardMessageCodec::writeValue(out, result);
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const MethodError &error)
{
    QByteArray out(1, kError);
    StandardMessageCodec::writeValue(out, error.code);
    // A missing message is still written, as null, so that the details stay the third value.
    StandardMessageCodec::writeValue(out, error.message ? EncodableValue(*error.message) : EncodableValue());
    StandardMessageCodec::writeValue(out, error.details);
    return out;
}

MethodResponse StandardMethodCodec::decodeEnvelope(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return MethodResponse::notImplemented();
    // Skips the type byte. The two bytes 0, 0 are a success holding null: reading starts at 1 and
    // ends at 2, the size.
    qsizetype position = 1;
    if (bytes.front() == kSuccess) {
        EncodableValue result = StandardMessageCodec::readValue(bytes, position);
        expectEnd(bytes, position);
        return MethodResponse::success(std::move(result));
    }
    if (bytes.front() != kError)
        throw CodecError("unknown answer type");
    EncodableValue code = StandardMessageCodec::readValue(bytes, position);
    EncodableValue message = StandardMessageCodec::readValue(bytes, position);
    EncodableValue details = StandardMessageCodec::readValue(bytes, position);
    expectEnd(bytes, position);
    const std::string *codeText = code.getIf<std::string>();
    const std::string *messageText = message.getIf<std::string>();
    // A null message is accepted and becomes nullopt; a message of another type than string or
    // null is refused, and so is a code that is not a string.
    if (!codeText || (!messageText && !message.isNull()))
        throw CodecError("malformed error answer");
    return MethodResponse::error(
        {*codeText, messageText ? std::optional<std::string>(*messageText) : std::nullopt, std::move(details)});
}
