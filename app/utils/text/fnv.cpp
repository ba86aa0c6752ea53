/*
 * Computes FNV-1a style hashes, xor before multiply, over UTF-16 units or bytes, and formats them
 * as hex.
 */
#include "app/utils/text/fnv.h"

namespace fnv {

quint32 hash32(QStringView text)
{
    quint32 hash = kOffsetBasis32;
    for (const QChar unit : text)
        hash = (hash ^ unit.unicode()) * kPrime32;
    return hash;
}

quint32 hash31(QStringView text)
{
    quint32 hash = kOffsetBasis32;
    // Masking each round yields hash32's low 31 bits, since the top bit cannot affect lower ones.
    for (const QChar unit : text)
        hash = ((hash ^ unit.unicode()) * kPrime32) & 0x7fffffffu;
    return hash;
}

quint64 hash64(QByteArrayView bytes)
{
    quint64 hash = kOffsetBasis64;
    for (const char byte : bytes)
        hash = (hash ^ quint8(byte)) * kPrime64;
    return hash;
}

quint64 hash64Utf8(QStringView text)
{
    return hash64(text.toUtf8());
}

QString hex8(quint32 hash)
{
    // Zero-padded to eight digits: 255 gives 000000ff.
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

} // namespace fnv
