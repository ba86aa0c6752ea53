/*
 * Pins the seeded generator to known outputs and its shuffle to one repeatable order per seed.
 */
#include "app/utils/random/seeded_random.h"

#include <gtest/gtest.h>

namespace seeded_random_test {
namespace {

TEST(SeededRandom, GivesTheSplitMixSequenceAndOneArrangementPerSeed)
{
    SeededRandom zero(0);
    EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFULL); // SplitMix64's published first value for seed 0
    EXPECT_EQ(zero.next(), 0x6E789E6AA1B965F4ULL);

    const QList<int> items {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QList<int> first = items;
    QList<int> again = items;
    QList<int> next = items;
    // A fresh generator each time, so both shuffles with 77 start from the same state.
    SeededRandom(77).shuffle(first);
    SeededRandom(77).shuffle(again);
    SeededRandom(78).shuffle(next);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, next);
    EXPECT_NE(first, items);
    // Sorting back to 0 to 9 shows the shuffle lost and doubled nothing.
    QList<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, items);
}

} // namespace
} // namespace seeded_random_test
