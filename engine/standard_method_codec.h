#pragma once

#include "engine/method_call.h"
#include "engine/method_error.h"
#include "engine/method_response.h"

#include <QByteArray>

// Method calls and their answers as bytes, built on StandardMessageCodec:
//   call: the method name (a string value), then the arguments (one value);
//   success: byte 0, then the result value;
//   error: byte 1, then the code (string), the message (string or null) and the details (one value);
//   not implemented: no bytes at all.
class StandardMethodCodec {
public:
    static QByteArray encodeMethodCall(const MethodCall &call);
    // Throws CodecError for bytes that are not a call.
    static MethodCall decodeMethodCall(const QByteArray &bytes);

    static QByteArray encodeSuccessEnvelope(const EncodableValue &result);
    static QByteArray encodeErrorEnvelope(const MethodError &error);
    // Empty bytes are the not-implemented answer. Throws CodecError for bytes that are no answer.
    static MethodResponse decodeEnvelope(const QByteArray &bytes);
};
