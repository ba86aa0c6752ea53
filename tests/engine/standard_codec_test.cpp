/*
 * Checks the binary form of values and, built on it, of method calls and their answers. Most
 * checks encode and decode again and compare the result with the input. Others use handwritten
 * bytes to fix the layout itself or to make sure that malformed input ends in a CodecError. A
 * value is a type byte followed by its content, with a compact size in front of texts, byte
 * arrays, lists and maps.
 */
#include "engine/codec_error.h"
#include "engine/standard_message_codec.h"
#include "engine/standard_method_codec.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

EncodableValue roundTrip(const EncodableValue &value)
{
    return StandardMessageCodec::decode(StandardMessageCodec::encode(value));
}

// Takes ints so that bytes above 127 can be written plainly in the tests; the cast stores their
// low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(static_cast<char>(value));
    return out;
}

} // namespace

TEST(StandardMessageCodec, RoundTripsEveryKind)
{
    // Besides the plain kinds, the rows hold the limits of integers and doubles, the empty
    // containers, and a map whose keys are a text, a list and a bool.
    const struct {
        const char *name;
        EncodableValue value;
    } rows[] = {
        {"null", EncodableValue()},
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"int64Min", std::numeric_limits<std::int64_t>::min()},
        {"int64Max", std::numeric_limits<std::int64_t>::max()},
        {"minusOne", -1},
        {"double", 3.25},
        {"negativeZero", -0.0},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"minusInfinity", -std::numeric_limits<double>::infinity()},
        {"smallestDenormal", std::numeric_limits<double>::denorm_min()},
        {"emptyString", ""},
        {"kazakh", "Қазақша мәтін ә ғ қ ң ө ұ ү һ і"},
        {"emojiAndNul", std::string("a\0b 😀", 7)},
        {"emptyBytes", EncodableBytes {}},
        {"bytes", EncodableBytes {0, 1, 127, 128, 254, 255}},
        {"emptyList", EncodableList {}},
        {"emptyMap", EncodableMap {}},
        {"nested",
            EncodableMap {{"keys", EncodableList {"a", 1, 2.5, EncodableList {EncodableMap {{1, "one"}}}}},
                {EncodableList {1, 2}, EncodableMap {{"inner", EncodableBytes {9}}}}, {true, EncodableValue()}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const EncodableValue decoded = roundTrip(row.value);
        EXPECT_EQ(decoded, row.value);
        // Also compares which alternative the value holds, so a change of kind fails here by
        // itself.
        EXPECT_EQ(decoded.variant().index(), row.value.variant().index());
    }
    // -0.0 == 0.0, so the sign is checked on its own.
    EXPECT_TRUE(std::signbit(*roundTrip(-0.0).getIf<double>()));
}

// Kept out of the table above because NaN is not equal to itself, so the comparison there would
// fail.
TEST(StandardMessageCodec, KeepsNaN)
{
    const EncodableValue decoded = roundTrip(std::numeric_limits<double>::quiet_NaN());
    ASSERT_NE(decoded.getIf<double>(), nullptr);
    EXPECT_TRUE(std::isnan(*decoded.getIf<double>()));
}

TEST(StandardMessageCodec, SizesAroundEachLengthForm)
{
    // Up to 253 the size is a single byte. From 254 it is the marker 254 and two bytes, and from
    // 65536 the marker 255 and four bytes. The lengths lie on both sides of each change.
    for (std::size_t length : {253u, 254u, 255u, 65535u, 65536u, 70000u}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        EXPECT_EQ(roundTrip(text), EncodableValue(text));
        const EncodableBytes data(length, 0xAB);
        EXPECT_EQ(roundTrip(data), EncodableValue(data));
    }
    // With 300 elements the list's count also needs the two-byte form.
    EncodableList list;
    for (int i = 0; i < 300; ++i)
        list.emplace_back(i);
    EXPECT_EQ(roundTrip(list), EncodableValue(list));
}

TEST(StandardMessageCodec, EncodesLittleEndianWithCompactSizes)
{
    EXPECT_EQ(StandardMessageCodec::encode(1), bytes({4, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(StandardMessageCodec::encode("ab"), bytes({7, 2, 'a', 'b'}));
    // 300 is 0x012C, so the marker 254 is followed by the low byte 2C and then 01. Only this
    // header is compared, not the text.
    EXPECT_EQ(StandardMessageCodec::encode(std::string(300, 'z')).left(4), bytes({7, 254, 0x2C, 0x01}));
    // Type 3 is a four-byte integer. The encoder writes integers as type 4 with eight bytes, as
    // above, but the decoder accepts the short form and extends its sign.
    EXPECT_EQ(StandardMessageCodec::decode(bytes({3, 0xFF, 0xFF, 0xFF, 0xFF})), EncodableValue(-1));
}

TEST(StandardMessageCodec, RefusesMalformedBytes)
{
    // Each pair opens a list with one element, so this is a null inside 100000 lists. The form is
    // complete; only the depth is a reason to refuse it, before recursion can exhaust the stack.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep.append(bytes({12, 1}));
    deep.append(bytes({0}));
    // The sizes lie about what follows: the text claims 5 bytes and has 1, and the list claims
    // 4294967295 elements with one byte left. The map has a null key but no value, and the
    // trailing row is a complete null with a byte too many.
    const struct {
        const char *name;
        QByteArray bytes;
    } rows[] = {
        {"empty", {}},
        {"unknownType", bytes({99})},
        {"truncatedInt", bytes({4, 1, 2})},
        {"stringPastEnd", bytes({7, 5, 'a'})},
        {"hugeListCount", bytes({12, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0})},
        {"truncatedSize", bytes({8, 254, 1})},
        {"trailingBytes", bytes({0, 0})},
        {"mapMissingValue", bytes({13, 1, 0})},
        {"nestedTooDeep", deep},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(StandardMessageCodec::decode(row.bytes), CodecError);
    }
}

TEST(StandardMethodCodec, RoundTripsCallsAndAnswers)
{
    const MethodCall call {"removeLegacyContentKeys", EncodableMap {{"keys", EncodableList {"article.cache.x"}}}};
    const MethodCall decodedCall = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call));
    EXPECT_EQ(decodedCall.method, call.method);
    EXPECT_EQ(decodedCall.arguments, call.arguments);

    const MethodResponse success
        = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope(EncodableList {1, "x"}));
    ASSERT_TRUE(success.isSuccess());
    EXPECT_EQ(success.value(), EncodableValue(EncodableList {1, "x"}));

    const MethodResponse error = StandardMethodCodec::decodeEnvelope(
        StandardMethodCodec::encodeErrorEnvelope({"model_missing", "Модель табылмады.", EncodableMap {{"a", 1}}}));
    ASSERT_TRUE(error.isError());
    EXPECT_EQ(error.error().code, "model_missing");
    EXPECT_EQ(error.error().message, "Модель табылмады.");
    EXPECT_EQ(error.error().details, EncodableValue(EncodableMap {{"a", 1}}));

    // An absent message has to come back absent, not as an empty text.
    const MethodResponse noMessage
        = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeErrorEnvelope({"busy", std::nullopt, {}}));
    EXPECT_FALSE(noMessage.error().message.has_value());

    // No bytes at all stand for "not implemented", which needs no envelope.
    EXPECT_TRUE(StandardMethodCodec::decodeEnvelope({}).isNotImplemented());
}

TEST(StandardMethodCodec, RefusesMalformedCallsAndAnswers)
{
    // The method name is the integer 1 instead of a text, followed by null arguments.
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(bytes({4, 1, 0, 0, 0, 0, 0, 0, 0, 0})), CodecError);
    // The name is valid, but the arguments are missing: even a call without any has to carry a
    // null.
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(bytes({7, 1, 'm'})), CodecError);
    // An envelope starts with 0 for success or 1 for an error; 2 is neither.
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(bytes({2, 0})), CodecError);
    // An error envelope whose code is the integer 1 instead of a text, with null for message and
    // details.
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(bytes({1, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})), CodecError);
    // A success with a null value is complete after two bytes, so the third is refused.
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(bytes({0, 0, 0})), CodecError);
}
