#include "app/utils/text/strict_utf8_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// The length of the character a lead byte starts and the range its second byte must fall in (the narrower
// ranges refuse overlong forms, surrogates and code points past U+10FFFF); length 0 for a byte that cannot lead.
struct Utf8Lead {
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

Utf8Lead utf8Lead(unsigned char byte)
{
    if (byte < 0x80)
        return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

bool isUtf8Continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

QByteArray StrictUtf8Decoder::decode(const QByteArray &piece)
{
    if (m_error)
        return {};
    QByteArray text = piece;
    if (!m_pending.isEmpty())
        text = std::exchange(m_pending, {}) + piece;
    const qsizetype valid = validPrefix(text.constData(), text.size());
    if (valid < text.size())
        text.truncate(valid);
    return text;
}

void StrictUtf8Decoder::finish()
{
    if (!m_pending.isEmpty()) {
        m_pending.clear();
        m_error = true;
    }
}

qsizetype StrictUtf8Decoder::validPrefix(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        // Eight ASCII bytes at a time: most of a JSON body is markup and Latin letters.
        while (i + 8 <= size) {
            std::uint64_t block;
            std::memcpy(&block, bytes + i, sizeof block);
            if (block & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const Utf8Lead lead = utf8Lead(bytes[i]);
        if (lead.length == 1) {
            ++i;
            continue;
        }
        if (lead.length == 0) {
            m_error = true;
            return i;
        }
        const qsizetype available = std::min<qsizetype>(lead.length, size - i);
        bool ok = available < 2 || (bytes[i + 1] >= lead.secondLow && bytes[i + 1] <= lead.secondHigh);
        for (qsizetype k = 2; ok && k < available; ++k)
            ok = isUtf8Continuation(bytes[i + k]);
        if (!ok) {
            m_error = true;
            return i;
        }
        if (available < lead.length) {
            m_pending = QByteArray(data + i, size - i);
            return i;
        }
        i += lead.length;
    }
    return i;
}
