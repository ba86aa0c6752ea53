#include "app/utils/cyrillic_to_zaze/kz2zaze_scan.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Every length around the block size and every place of the one unit that passes: the block and the tail
// paths must agree with a plain search.
TEST(Kz2ZazeScan, FindsTheFirstPassingUnitWhereverItLies)
{
    auto isMark = [](auto c) { return (c == u'!') | (decltype(c)(c - 0x201C) < 4); };
    auto mayBeMark = [](auto c) { return (c == u'!') | (decltype(c)(c - 0x2000) < 0x100); };
    for (qsizetype length = 0; length <= 26; ++length) {
        for (qsizetype at = -1; at < length; ++at) {
            for (const char16_t mark : {u'!', u'\u201E'}) {
                std::u16string text(length, u'ж');
                if (at >= 0)
                    text[at] = mark;
                const qsizetype expected = at >= 0 ? at : length;
                SCOPED_TRACE(testing::Message() << "length " << length << ", at " << at);
                EXPECT_EQ(Kz2ZazeScan::findFirst(text.data(), 0, length, isMark), expected);
                EXPECT_EQ(Kz2ZazeScan::findFirst(text.data(), 0, length, mayBeMark, isMark), expected);
                EXPECT_EQ(Kz2ZazeScan::any(text.data(), length, isMark), at >= 0);
                if (at >= 0) { // searching on from just past it finds nothing more
                    EXPECT_EQ(Kz2ZazeScan::findFirst(text.data(), at + 1, length, isMark), length);
                }
            }
        }
    }
}

TEST(Kz2ZazeScan, BlocksReachTheLastUnitAndPadWithTheFiller)
{
    for (qsizetype length = 0; length <= 19; ++length) {
        std::u16string text(length, u'ж');
        if (length > 0)
            text[length - 1] = u'&';
        Kz2ZazeScan::Lanes found {};
        Kz2ZazeScan::Lanes padding {};
        Kz2ZazeScan::forBlocks(text.data(), length, u'ж', [&](Kz2ZazeScan::Units c) {
            found |= Kz2ZazeScan::Lanes(c == u'&');
            padding |= Kz2ZazeScan::Lanes((c != u'ж') & (c != u'&'));
        });
        SCOPED_TRACE(testing::Message() << "length " << length);
        EXPECT_EQ(Kz2ZazeScan::anyLane(found), length > 0);
        EXPECT_FALSE(Kz2ZazeScan::anyLane(padding)); // the tail is filled with the filler, nothing else
    }
}

} // namespace
