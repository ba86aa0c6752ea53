#include "app/services/recommendations/recommendation_event_queue.h"
#include "app/storage/memory_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Fixed fault: removal by equal text took a newer identical event once the one read had been trimmed.
TEST(RecommendationEventQueue, AReplayRemovesTheEntriesItReadNotNewerOnesWithTheSameText)
{
    FakeClock clock;
    auto store = std::make_shared<MemoryStore>();
    RecommendationEventQueue queue(store);
    const QString repeated = uR"({"contentId":"b1","action":"open"})"_s;
    runTask(clock, queue.append(repeated));
    for (int index = 1; index < RecommendationEventQueue::kMaxEntries; ++index)
        runTask(clock, queue.append(u"e%1"_s.arg(index)));

    // A replay reads the full list and sends its first two; meanwhile two events come, the first the same text.
    const RecommendationEventQueue::Snapshot read = runTask(clock, queue.snapshot());
    ASSERT_EQ(read.entries.size(), RecommendationEventQueue::kMaxEntries);
    runTask(clock, queue.append(repeated)); // pushes the replayed copy out
    runTask(clock, queue.append(u"later"_s)); // pushes "e1" out
    runTask(clock, queue.removeConsumed(read.front, 3)); // "e2" is the only one still there

    const QStringList left = runTask(clock, queue.entries());
    ASSERT_EQ(left.size(), RecommendationEventQueue::kMaxEntries - 1);
    EXPECT_EQ(left.front(), u"e3"_s);
    EXPECT_EQ(left.mid(left.size() - 2), (QStringList {repeated, u"later"_s}));
}
