/*
 * Pins the FNV hashes and their hex form to fixed values, so that a change in how text is fed to
 * them shows at once.
 */
#include "app/utils/text/fnv.h"

#include <gtest/gtest.h>

TEST(Fnv, MatchesTheWorkedValues)
{
    const struct {
        const char *name;
        QString text;
        quint32 hash32;
        // For the non-empty rows this is hash32 with its top bit cleared, as 0xe40c292c gives
        // 0x640c292c. The empty row keeps that bit.
        quint32 hash31;
        quint64 hash64;
    } rows[] = {
        {"empty", QString(), 0x811c9dc5u, 0x811c9dc5u, 0xcbf29ce484222325ull},
        {"a", QStringLiteral("a"), 0xe40c292cu, 0x640c292cu, 0xaf63dc4c8601ec8cull},
        {"foobar", QStringLiteral("foobar"), 0xbf9cf968u, 0x3f9cf968u, 0x85944171f73967e8ull},
        {"feedSubject", QStringLiteral("user:42"), 0x2f6b7b82u, 0x2f6b7b82u, 0x6c151ea4dcd221c2ull},
        // Cyrillic: one UTF-16 unit but two UTF-8 bytes per letter.
        {"kazakh", QStringLiteral("Кітап"), 0xf1c088fcu, 0x71c088fcu, 0x42a0bd445d17bef6ull},
        // Outside the BMP: two UTF-16 units, four UTF-8 bytes.
        {"surrogatePair", QStringLiteral("😀"), 0xcb31c4b8u, 0x4b31c4b8u, 0xfeff073875020288ull},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fnv::hash32(row.text), row.hash32);
        EXPECT_EQ(fnv::hash31(row.text), row.hash31);
        EXPECT_EQ(fnv::hash64Utf8(row.text), row.hash64);
    }
    // hex8 gives lower-case digits padded with zeros to eight.
    EXPECT_EQ(fnv::hex8(fnv::hash32(u"user:42")), QStringLiteral("2f6b7b82"));
    EXPECT_EQ(fnv::hex8(0xabcu), QStringLiteral("00000abc"));
    // The upper half of the "foobar" row's 64-bit value, here from raw bytes instead of a QString.
    EXPECT_EQ(quint32(fnv::hash64(QByteArrayView("foobar")) >> 32), 0x85944171u);
}
