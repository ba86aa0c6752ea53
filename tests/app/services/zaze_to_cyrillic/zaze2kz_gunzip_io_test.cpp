/*
 * Checks bundle decompression by packing data with the writer tool and unpacking it again. Covered
 * are the round trip, several gzip members in a row, damaged streams, which must raise
 * FormatError, and parallel use.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_gunzip_io.h"
#include "app/utils/errors/format_error.h"
#include "tools/zelmora_tool/zaze2kz_bundle_writer.h"

#include <gtest/gtest.h>
#include <thread>

namespace {
// The factor and the modulus share no divisor, so the 5000 numbers are distinct, and the text is
// the same on each run.
QByteArray sampleText()
{
    QByteArray text;
    for (int i = 0; i < 5000; ++i)
        text += QByteArray::number(i * 7919 % 10007) + " ";
    return text;
}
} // namespace

TEST(GunzipZaze2KzBundle, DecodesGzipAndJoinsMembers)
{
    const QByteArray text = sampleText();
    EXPECT_EQ(gunzipZaze2KzBundle(gzipZaze2KzBundle(text)), text);
    EXPECT_EQ(gunzipZaze2KzBundle(gzipZaze2KzBundle(QByteArray())), QByteArray());
    EXPECT_EQ(gunzipZaze2KzBundle(gzipZaze2KzBundle("ab") + gzipZaze2KzBundle("cd")), QByteArray("abcd"));
}

TEST(GunzipZaze2KzBundle, RefusesMalformedStreams)
{
    const QByteArray packed = gzipZaze2KzBundle(sampleText());
    QByteArray badCrc = packed;
    // A gzip member ends in eight bytes, four of checksum and four of length. The sixth byte from
    // the end lies in the checksum, so the data still unpacks and the comparison alone fails.
    badCrc[badCrc.size() - 6] = char(badCrc[badCrc.size() - 6] ^ 1);
    const struct {
        const char *name;
        QByteArray bytes;
    } rows[] = {{"empty", QByteArray()}, {"notGzip", "R6TC plain bytes"}, {"truncated", packed.left(packed.size() / 2)},
        {"noTrailer", packed.left(packed.size() - 4)}, {"badChecksum", badCrc}, {"trailingGarbage", packed + "xyz"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(gunzipZaze2KzBundle(row.bytes), FormatError);
    }
}

TEST(GunzipZaze2KzBundle, DecodesOnSeveralThreadsAtOnce)
{
    const QByteArray text = sampleText();
    const QByteArray packed = gzipZaze2KzBundle(text);
    std::vector<std::thread> threads;
    std::atomic<int> good = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                good += gunzipZaze2KzBundle(packed) == text ? 1 : 0;
        });
    }
    // The threads use text, packed and good by reference, so they must be joined before the count
    // of 4 × 20 = 80 is read.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(good, 80);
}
