/*
 * Checks how scroll positions are keyed, stored and parsed, and how reading progress is measured.
 * Saving turns the owner and article into normalised keys and writes the same text under the guest
 * key and the user's key; loading looks for the user's first and parses what it finds. Parsing is
 * tolerant, so several stored forms give a position and unusable text gives none. The measures are
 * plain functions that combine scroll metrics with the number of readable segments.
 */
#include "app/models/account/user_model.h"
#include "app/models/segments/segment_model.h"
#include "app/services/articles/article_reading_measures.h"
#include "app/services/articles/article_scroll_position_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// One save with an identity writes both keys, so the position is also there for a guest. Once the
// two differ, a load with the identity must return the user's value and one without it the
// guest's.
TEST(ArticleScrollPositionStore, WritesTheGuestAndUserKeysAndReadsTheUsersFirst)
{
    FakeClock clock;
    auto store = std::make_shared<ScriptedKvStore>();
    ArticleScrollPositionStore positions(store);
    UserModel user;
    // Becomes the token user_42 in the key: lower case, with the blank turned into an underscore.
    // The word "user" there comes from this id and is not a fixed part of the key.
    user.id = u"User 42"_s;
    const std::optional<QString> identity = ArticleScrollPositionStore::userIdentity(user);

    EXPECT_EQ(ArticleScrollPositionStore::saveKeys(u"A-1"_s, identity),
        QStringList({u"article_scroll_position_v1_guest_a-1"_s, u"article_scroll_position_v1_user_42_a-1"_s}));
    EXPECT_TRUE(runTask(clock, positions.save(u"A-1"_s, identity, uR"({"ratio":0.25})"_s)));
    EXPECT_EQ(store->getString(u"article_scroll_position_v1_guest_a-1"_s), uR"({"ratio":0.25})"_s);
    EXPECT_EQ(store->getString(u"article_scroll_position_v1_user_42_a-1"_s), uR"({"ratio":0.25})"_s);

    // Makes the guest value differ from the user's 0.25; otherwise the loads could not show which
    // key was read.
    runTask(clock, store->setString(u"article_scroll_position_v1_guest_a-1"_s, uR"({"ratio":0.9})"_s));
    const auto mine = runTask(clock, positions.load(u"A-1"_s, identity));
    ASSERT_TRUE(mine.has_value());
    EXPECT_DOUBLE_EQ(*mine->ratio, 0.25);
    const auto guests = runTask(clock, positions.load(u"A-1"_s, std::nullopt));
    ASSERT_TRUE(guests.has_value());
    EXPECT_DOUBLE_EQ(*guests->ratio, 0.9);
}

// Trims, lowers the case and turns the run "/+ " into a single underscore, while "@" and "." stay.
// A blank text gives no token; an empty article id falls back to "article", and a user with a
// blank id is identified by email.
TEST(ArticleScrollPositionStore, NormalisesOwnersAndArticlesIntoKeyTokens)
{
    EXPECT_EQ(ArticleScrollPositionStore::normalizedStorageToken(u"  Ab/+ Cd@x.kz "_s), u"ab_cd@x.kz"_s);
    EXPECT_EQ(ArticleScrollPositionStore::normalizedStorageToken(u"   "_s), std::nullopt);
    EXPECT_EQ(ArticleScrollPositionStore::storageKey(u""_s, u"guest"_s), u"article_scroll_position_v1_guest_article"_s);
    UserModel byEmail;
    byEmail.id = u" "_s;
    byEmail.email = u"reader@example.kz"_s;
    EXPECT_EQ(ArticleScrollPositionStore::userIdentity(byEmail), u"reader@example.kz"_s);
    // A user whose identity normalises to the guest token writes the one key once.
    EXPECT_EQ(ArticleScrollPositionStore::saveKeys(u"a"_s, u"Guest"_s).size(), 1);
}

// Two keys are due here, guest and u1. The count of 1 includes the refused attempt, so the second
// key was not tried.
TEST(ArticleScrollPositionStore, AFailedWriteStopsTheOthers)
{
    FakeClock clock;
    auto store = std::make_shared<ScriptedKvStore>();
    store->refuseWrites = true;
    ArticleScrollPositionStore positions(store);
    EXPECT_FALSE(runTask(clock, positions.save(u"a"_s, u"u1"_s, u"0.5"_s)));
    EXPECT_EQ(store->writes, 1);
}

TEST(SavedArticleScrollPosition, ParsesStoredFormsTolerantly)
{
    // A bare number is read as a ratio and clamped, so 1.5 gives 1.0. Numbers written as text are
    // accepted inside an object but not as a whole JSON string, and a boolean or infinity does not
    // count as a number.
    const struct {
        const char *name;
        QString text;
        std::optional<double> ratio;
        std::optional<double> offset;
        bool present;
    } rows[] = {
        {"numberIsClampedRatio", u"1.5"_s, 1.0, std::nullopt, true},
        {"negativeOffsetIsZero", uR"({"offset":-20})"_s, std::nullopt, 0.0, true},
        {"wordIsNothing", u"abc"_s, std::nullopt, std::nullopt, false},
        {"blankIsNothing", u"  "_s, std::nullopt, std::nullopt, false},
        {"numberTexts", uR"({"ratio":" 0.4 ","offset":120})"_s, 0.4, 120.0, true},
        {"objectWithoutEitherIsNothing", uR"({"ratio":true})"_s, std::nullopt, std::nullopt, false},
        {"jsonStringIsNothing", uR"("0.5")"_s, std::nullopt, std::nullopt, false},
        {"infinityIsNothing", u"inf"_s, std::nullopt, std::nullopt, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<SavedArticleScrollPosition> parsed = SavedArticleScrollPosition::parse(row.text);
        ASSERT_EQ(parsed.has_value(), row.present);
        // An absent position was expected for this row, and there is nothing to dereference.
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->ratio, row.ratio);
        EXPECT_EQ(parsed->offset, row.offset);
    }
    // Round trip: the offset 300 is written as 300.0, and the added savedAtUtc must not disturb
    // reading the text back.
    const SavedArticleScrollPosition position {.ratio = 0.5, .offset = 300};
    const QString stored = position.toJsonString(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(stored, uR"({"ratio":0.5,"offset":300.0,"savedAtUtc":"1970-01-01T00:00:00.000Z"})"_s);
    EXPECT_EQ(SavedArticleScrollPosition::parse(stored), position);
}

// Of seven segments two count, the first paragraph and the heading. Images, the divider, the table
// and the blank paragraph do not, and the thumbnail is recognised by the marker in its type.
TEST(ArticleReadingMeasures, ReadsOnlyNarrativeSegments)
{
    const auto segment = [](QString type, QString text) {
        return Segment(SegmentFields {.type = std::move(type), .text = std::move(text)});
    };
    const QList<Segment> segments {
        segment(u"paragraph"_s, u"Бір сөйлем."_s),
        segment(u"image [!THUMBNAIL]"_s, u"caption"_s),
        segment(u"image"_s, u"caption"_s),
        segment(u"divider"_s, u"---"_s),
        segment(u"table"_s, u"a|b"_s),
        segment(u"paragraph"_s, u"   "_s),
        segment(u"heading"_s, u"Тақырып"_s),
    };
    EXPECT_TRUE(ArticleReadingMeasures::isThumbnailSegment(segments[1]));
    EXPECT_EQ(ArticleReadingMeasures::countReadableSegments(segments), 2);
}

TEST(ArticleReadingMeasures, BlendsScrollAndSegmentsPassed)
{
    // Ten readable segments on content shorter than the viewport: 100 % scrolled, depth 0.38, four passed.
    const ArticleScrollMetrics shortContent {.offset = 0, .minExtent = 0, .maxExtent = 0, .viewportHeight = 800};
    EXPECT_EQ(ArticleReadingMeasures::scrollPercent(shortContent), 100);
    EXPECT_DOUBLE_EQ(ArticleReadingMeasures::readDepth(shortContent), 0.38);
    // Ten segments at depth 0.38 make 3.8, which counts as 4. Further down, 0.01 of a segment
    // already counts as 1.
    EXPECT_EQ(ArticleReadingMeasures::segmentsPassed(0.38, 10), 4);
    // The result lies between 100 % scrolled and 40 % of the segments passed. Weights of 0.55 and
    // 0.45 fit both blended cases: 55 + 18 = 73, and without a view 0 + 4.5, rounded to 5.
    EXPECT_EQ(ArticleReadingMeasures::currentPercent(100, 4, 10), 73);
    // Without readable segments the scroll percent stands alone; without a view it counts as 0.
    EXPECT_EQ(ArticleReadingMeasures::currentPercent(37, 0, 0), 37);
    EXPECT_EQ(ArticleReadingMeasures::currentPercent(std::nullopt, 1, 10), 5);
    EXPECT_EQ(ArticleReadingMeasures::readDepth(std::nullopt), 0);
    EXPECT_EQ(ArticleReadingMeasures::segmentsPassed(0.001, 10), 1);
    // Offsets past the ends are clamped.
    EXPECT_EQ(ArticleReadingMeasures::scrollPercent({.offset = 1300, .maxExtent = 1000, .viewportHeight = 500}), 100);
    EXPECT_EQ(ArticleReadingMeasures::scrollPercent({.offset = -40, .maxExtent = 1000, .viewportHeight = 500}), 0);
}
