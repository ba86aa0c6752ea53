#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// FNV-1a hashes that key caches and orderings. The 32-bit forms run over UTF-16 code units (as stored keys expect);
// the 64-bit form runs over UTF-8 bytes.
namespace fnv {

inline constexpr quint32 kOffsetBasis32 = 0x811c9dc5u;
inline constexpr quint32 kPrime32 = 16777619u;
inline constexpr quint64 kOffsetBasis64 = 0xcbf29ce484222325ull;
inline constexpr quint64 kPrime64 = 0x100000001b3ull;

// 32-bit FNV-1a over the UTF-16 code units.
quint32 hash32(QStringView text);
// The same, kept to 31 bits after every step; the empty text keeps the offset basis, 0x811c9dc5.
quint32 hash31(QStringView text);
// 64-bit FNV-1a over the bytes (UTF-8 for text).
quint64 hash64(QByteArrayView bytes);
quint64 hash64Utf8(QStringView text);
// Eight lower-case hexadecimal digits, zero-filled: the form keys carry.
QString hex8(quint32 hash);

} // namespace fnv
