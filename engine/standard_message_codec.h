#pragma once

#include "engine/encodable_value.h"

#include <QByteArray>

// The byte encoding of a single value. Each value is a type byte followed by its payload, little-endian:
//   0 null, 1 true, 2 false, 4 int64 (8 bytes), 6 double (8 bytes, IEEE 754), 7 string (size, UTF-8 bytes),
//   8 bytes (size, bytes), 12 list (size, values), 13 map (size, key and value pairs).
// A size is one byte below 254; 254 and a 16-bit size; 255 and a 32-bit size. Decoding also accepts
// 3 int32 (4 bytes), so that a peer that writes small integers compactly is understood.
class StandardMessageCodec {
public:
    static QByteArray encode(const EncodableValue &value);
    // Throws CodecError unless the bytes hold exactly one valid value.
    static EncodableValue decode(const QByteArray &bytes);

    // Building blocks for the method codec, which writes several values into one buffer.
    static void writeValue(QByteArray &out, const EncodableValue &value);
    static EncodableValue readValue(const QByteArray &bytes, qsizetype &position);
};
