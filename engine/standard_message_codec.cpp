/*
 * Converts values to and from a compact binary form: one tag byte, then the content, with
 * multi-byte numbers in little-endian order. Writing visits the value's variant and appends to a
 * buffer, and lists and maps recurse into their elements. Reading mirrors this through Reader,
 * which moves the caller's position forward, so several values can be read from one buffer in
 * turn. Malformed input ends in a CodecError.
 */
#include "engine/standard_message_codec.h"

#include "engine/codec_error.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace {

// These numbers are part of the byte format, so changing one breaks the exchange with the other
// side. Numbers without a name here are rejected on reading.
enum Tag : std::uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kDouble = 6,
    kString = 7,
    kBytes = 8,
    kList = 12,
    kMap = 13,
};

// Deep enough for any real message, shallow enough that hostile nesting cannot exhaust the stack.
constexpr int kMaxDepth = 256;

template<typename T>
void writeLittleEndian(QByteArray &out, T value)
{
    using U = std::make_unsigned_t<T>;
    // The shifts work on the unsigned form, so negative values keep their bit pattern. The lowest
    // byte goes first: 0x1234 is written as 34 12.
    const U bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void writeSize(QByteArray &out, std::size_t size)
{
    // Sizes up to 253 take one byte, because 254 and 255 announce a 2-byte or 4-byte size. So 253
    // is the byte FD, 254 becomes FE FE 00, and 70000 (0x11170) becomes FF 70 11 01 00.
    if (size < 254) {
        out.append(static_cast<char>(size));
    } else if (size <= 0xFFFF) {
        out.append(static_cast<char>(254));
        writeLittleEndian<std::uint16_t>(out, static_cast<std::uint16_t>(size));
    } else {
        if (size > 0xFFFFFFFFu)
            throw CodecError("value too large to encode");
        out.append(static_cast<char>(255));
        writeLittleEndian<std::uint32_t>(out, static_cast<std::uint32_t>(size));
    }
}

// Bounds-checked reading of one buffer: every length is checked against what is left before use.
class Reader {
public:
    Reader(const QByteArray &bytes, qsizetype &position)
        : m_bytes(bytes)
        , m_position(position)
    {
    }

    // Expects the position to lie between 0 and the buffer's size.
    std::size_t remaining() const { return static_cast<std::size_t>(m_bytes.size() - m_position); }

    const char *take(std::size_t count)
    {
        // Comparing with what is left, rather than adding count to the position, keeps a huge
        // length from overflowing the check. The returned pointer is valid only as long as the
        // buffer is unchanged.
        if (count > remaining())
            throw CodecError("message truncated");
        const char *start = m_bytes.constData() + m_position;
        m_position += static_cast<qsizetype>(count);
        return start;
    }

    std::uint8_t byte() { return static_cast<std::uint8_t>(*take(1)); }

    template<typename T>
    T littleEndian()
    {
        using U = std::make_unsigned_t<T>;
        const char *data = take(sizeof(T));
        U bits = 0;
        // Each byte is made unsigned before it is widened; a negative char would otherwise fill
        // the higher bits with ones.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<U>(static_cast<std::uint8_t>(data[i])) << (8 * i);
        return static_cast<T>(bits);
    }

    // Reverses writeSize: a first byte below 254 is the size itself, while FE FE 00 gives 254.
    std::size_t size()
    {
        const std::uint8_t first = byte();
        if (first < 254)
            return first;
        if (first == 254)
            return littleEndian<std::uint16_t>();
        return littleEndian<std::uint32_t>();
    }

    EncodableValue value(int depth)
    {
        // The outermost value has depth 0 and each list or map adds one, so depth 256 is still
        // read and 257 is refused.
        if (depth > kMaxDepth)
            throw CodecError("message nested too deeply");
        const std::uint8_t tag = byte();
        switch (tag) {
        case kNull:
            return {};
        case kTrue:
            return true;
        case kFalse:
            return false;
        case kInt32:
            // Widened because EncodableValue holds integers as int64; writing the value again
            // therefore uses kInt64.
            return static_cast<std::int64_t>(littleEndian<std::int32_t>());
        case kInt64:
            return littleEndian<std::int64_t>();
        case kDouble:
            return std::bit_cast<double>(littleEndian<std::uint64_t>());
        case kString: {
            const std::size_t length = size();
            const char *data = take(length);
            // Built from pointer and length, so zero bytes inside the text survive. UTF-8 is not
            // checked here.
            return std::string(data, length);
        }
        case kBytes: {
            const std::size_t length = size();
            const auto *data = reinterpret_cast<const std::uint8_t *>(take(length));
            return EncodableBytes(data, data + length);
        }
        case kList: {
            const std::size_t count = size();
            EncodableList list;
            // No reserve from the count: each element needs at least one byte, checked as it is read.
            for (std::size_t i = 0; i < count; ++i)
                list.push_back(value(depth + 1));
            return list;
        }
        case kMap: {
            const std::size_t count = size();
            EncodableMap map;
            for (std::size_t i = 0; i < count; ++i) {
                // The key is read in a statement of its own because C++ does not fix the order in
                // which function arguments are evaluated, and the key comes first in the buffer.
                // If a key occurs twice, the later value wins.
                EncodableValue key = value(depth + 1);
                map.insert_or_assign(std::move(key), value(depth + 1));
            }
            return map;
        }
        default:
            throw CodecError("unknown value type " + std::to_string(tag));
        }
    }

private:
    const QByteArray &m_bytes;
    // A reference to the caller's position, so that the caller knows where the value ended.
    qsizetype &m_position;
};

} // namespace

void StandardMessageCodec::writeValue(QByteArray &out, const EncodableValue &value)
{
    std::visit(
        [&out](const auto &item) {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.append(static_cast<char>(kNull));
            } else if constexpr (std::is_same_v<T, bool>) {
                // A boolean is its tag alone, with no content after it.
                out.append(static_cast<char>(item ? kTrue : kFalse));
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // Integers are written with 8 bytes whatever their value; kInt32 is only read.
                out.append(static_cast<char>(kInt64));
                writeLittleEndian<std::int64_t>(out, item);
            } else if constexpr (std::is_same_v<T, double>) {
                out.append(static_cast<char>(kDouble));
                // The double travels as its raw 64 bits, so no precision is lost.
                writeLittleEndian<std::uint64_t>(out, std::bit_cast<std::uint64_t>(item));
            } else if constexpr (std::is_same_v<T, std::string>) {
                out.append(static_cast<char>(kString));
                // The size counts bytes, not characters.
                writeSize(out, item.size());
                out.append(item.data(), static_cast<qsizetype>(item.size()));
            } else if constexpr (std::is_same_v<T, EncodableBytes>) {
                out.append(static_cast<char>(kBytes));
                writeSize(out, item.size());
                out.append(reinterpret_cast<const char *>(item.data()), static_cast<qsizetype>(item.size()));
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                out.append(static_cast<char>(kList));
                // For lists this is the number of elements, and for maps the number of pairs, not
                // a length in bytes; a reader finds the end only by reading each element.
                writeSize(out, item.size());
                for (const EncodableValue &element : item)
                    writeValue(out, element);
            } else {
                // A new alternative in the variant stops the build here instead of being written
                // as a map.
                static_assert(std::is_same_v<T, EncodableMap>);
                out.append(static_cast<char>(kMap));
                writeSize(out, item.size());
                for (const auto &[key, element] : item) {
                    writeValue(out, key);
                    writeValue(out, element);
                }
            }
        },
        value.variant());
}

// On success the position stands just after the value, ready for the next read.
EncodableValue StandardMessageCodec::readValue(const QByteArray &bytes, qsizetype &position)
{
    Reader reader(bytes, position);
    return reader.value(0);
}

QByteArray StandardMessageCodec::encode(const EncodableValue &value)
{
    QByteArray out;
    writeValue(out, value);
    return out;
}

EncodableValue StandardMessageCodec::decode(const QByteArray &bytes)
{
    qsizetype position = 0;
    EncodableValue value = readValue(bytes, position);
    // The buffer must hold exactly one value: the bytes 01 00 read as true with the position at 1
    // of 2, so they are refused. An empty buffer already fails in readValue, at the missing tag.
    if (position != bytes.size())
        throw CodecError("trailing bytes after the value");
    return value;
}
