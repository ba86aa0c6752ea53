/*
 * Feeds a streaming UTF-8 decoder whole, cut and broken byte sequences. Each decode call returns
 * the text that is complete so far and holds back an unfinished letter, and finish() tells the
 * decoder that no more bytes will come.
 */
#include "app/utils/text/strict_utf8_decoder.h"

#include <gtest/gtest.h>

namespace strict_utf8_decoder_test {
namespace {

TEST(StrictUtf8Decoder, ALetterSplitAcrossPiecesComesWholeWithTheLastPiece)
{
    // Eight bytes in all. Equal cut positions give an empty middle piece, and a cut at 1 leaves
    // the first piece with half a letter, which must wait for its second byte.
    const QByteArray text = QStringLiteral("Әб😀").toUtf8(); // 2, 2 and 4 bytes
    // Every way of cutting the text in three keeps the letters whole and in order.
    for (qsizetype first = 0; first <= text.size(); ++first) {
        for (qsizetype second = first; second <= text.size(); ++second) {
            StrictUtf8Decoder decoder;
            QByteArray decoded = decoder.decode(text.left(first));
            decoded += decoder.decode(text.mid(first, second - first));
            const QByteArray last = decoder.decode(text.mid(second));
            decoded += last;
            decoder.finish();
            EXPECT_FALSE(decoder.hasError()) << first << "," << second;
            EXPECT_EQ(decoded, text) << first << "," << second;
        }
    }
}

TEST(StrictUtf8Decoder, RefusesWhatIsNotUtf8AfterGivingTheTextBeforeIt)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } rows[] = {
        {"strayContinuation", "\x80"},
        {"overlongSlash", "\xC0\xAF"},
        {"overlongThreeBytes", "\xE0\x80\xAF"},
        {"surrogate", "\xED\xA0\x80"},
        {"pastU10FFFF", "\xF4\x90\x80\x80"},
        {"neverALead", "\xFF"},
        {"leadWithoutContinuation", "\xD0\x41"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StrictUtf8Decoder decoder;
        // The bytes after the bad sequence are dropped along with it, even where they are plain
        // ASCII.
        EXPECT_EQ(decoder.decode("ok " + row.bytes + " more"), "ok ");
        EXPECT_TRUE(decoder.hasError());
        EXPECT_EQ(decoder.decode("later"), QByteArray()); // nothing more once failed
    }
}

TEST(StrictUtf8Decoder, ATextEndingInsideALetterFailsAtTheEnd)
{
    StrictUtf8Decoder decoder;
    // 0xD3 opens a two-byte letter, so it is held back without an error while the next byte could
    // still arrive. Only finish() makes it a failure.
    EXPECT_EQ(decoder.decode("ab\xD3"), "ab");
    EXPECT_FALSE(decoder.hasError());
    decoder.finish();
    EXPECT_TRUE(decoder.hasError());
}

} // namespace
} // namespace strict_utf8_decoder_test
