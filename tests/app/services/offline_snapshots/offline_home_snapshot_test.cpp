/*
 * Saves and reads home snapshots over an in-memory store and temporary assets, then checks both
 * the stored JSON and the typed result. The rules under test mostly concern merging: what a new
 * save adds to, replaces in or removes from the document that is already there. The helpers idsAt
 * and stored look at the raw document, while readHomeSnapshot, readHomePreview and
 * findHomeArticleById show what a caller would get. Each test builds its own harness, so no state
 * passes from one test to another.
 */
#include "tests/app/services/offline_snapshots/offline_snapshot_test_harness.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Service = OfflineSnapshotService;

namespace {

// No date is set here, so articles built this way count as equally old and keep their input order.
// contentJson stays unset unless a body is given, which is how a bodiless article is made.
ArticleModel article(const QString &id, const QString &type = u"article"_s, std::optional<QString> body = {})
{
    return ArticleModel {.id = id, .title = u"Мақала "_s + id, .contentJson = std::move(body), .articleType = type};
}

QStringList idsAt(const ordered_json &document, const char *field)
{
    QStringList ids;
    // A missing field reads as an empty list, so an empty result does not tell an absent field
    // from one without entries. An entry without a string "id" throws and fails the test.
    for (const ordered_json &entry : document.value(field, ordered_json::array()))
        ids += QString::fromStdString(entry.at("id").get<std::string>());
    return ids;
}

ordered_json stored(SnapshotHarness &h)
{
    // With no stored document this is a null JSON value, and idsAt throws on it rather than
    // reporting an empty list.
    return h.storedDocument(Service::kHomeSnapshotKey).value_or(ordered_json());
}

} // namespace

TEST(OfflineHomeSnapshot, AnArticleLivesOnlyInTheFamilyThatLastReceivedIt)
{
    // The rest of the test depends on these two type strings falling into different families, so
    // that is settled first.
    ASSERT_EQ(article(u"s"_s, u"story"_s).articleFamily(), ArticleModel::kStoryFamily);
    ASSERT_EQ(article(u"g"_s).articleFamily(), ArticleModel::kGeneralFamily);
    SnapshotHarness h;
    h.run(h.service->saveHomeSnapshot(
        {.articles = QList {article(u"a1"_s), article(u"x"_s)}, .authorArticles = QList {article(u"x"_s)}}));
    ASSERT_EQ(idsAt(stored(h), "articles"), (QStringList {u"a1"_s, u"x"_s}));

    // "x" became a story: it leaves both general lists, although neither was given.
    h.run(h.service->saveHomeSnapshot({.storyArticles = QList {article(u"x"_s, u"story"_s)}}));
    EXPECT_EQ(idsAt(stored(h), "articles"), (QStringList {u"a1"_s}));
    EXPECT_TRUE(idsAt(stored(h), "authorArticles").isEmpty());
    EXPECT_EQ(idsAt(stored(h), "storyArticles"), (QStringList {u"x"_s}));

    // Stories given as general articles are not stored there.
    h.run(h.service->saveHomeSnapshot({.articles = QList {article(u"s2"_s, u"story"_s), article(u"a2"_s)}}));
    // "s2" is dropped for its type, and "a2" goes ahead of the stored "a1" because given articles
    // precede stored ones when dates are equal.
    EXPECT_EQ(idsAt(stored(h), "articles"), (QStringList {u"a2"_s, u"a1"_s}));
}

TEST(OfflineHomeSnapshot, ABodilessArticleKeepsTheStoredBody)
{
    SnapshotHarness h;
    // Both bodies start as "old". The second save gives "a" no body and "b" a new one, so a single
    // save shows the keeping and the replacing.
    h.run(h.service->saveHomeSnapshot({.articles = QList {article(u"a"_s, u"article"_s, u"[{\"text\":\"old\"}]"_s),
                                           article(u"b"_s, u"article"_s, u"[{\"text\":\"old\"}]"_s)}}));
    h.run(h.service->saveHomeSnapshot(
        {.articles = QList {article(u"a"_s), article(u"b"_s, u"article"_s, u"[{\"text\":\"new\"}]"_s)}}));
    const ordered_json document = stored(h);
    EXPECT_EQ(document["articles"][0]["contentJson"], "[{\"text\":\"old\"}]");
    EXPECT_EQ(document["articles"][1]["contentJson"], "[{\"text\":\"new\"}]");

    // The preview leaves the bodies out; the index still finds the article with its body.
    const ordered_json preview = h.storedDocument(Service::kHomePreviewKey).value_or(ordered_json());
    EXPECT_FALSE(preview["articles"][0].contains("contentJson"));
    // The identifier is trimmed before the lookup, so the padded "a" is found, while one that is
    // blank after trimming finds nothing.
    const std::optional<ArticleModel> found = h.run(h.service->findHomeArticleById(u"  a "_s));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->contentJson, u"[{\"text\":\"old\"}]"_s);
    EXPECT_FALSE(h.run(h.service->findHomeArticleById(u"  "_s)));
    EXPECT_FALSE(h.run(h.service->findHomeArticleById(u"zz"_s)));
}

TEST(OfflineHomeSnapshot, TheSixtyNewestArticlesOfAFamilyAreKeptInAStableOrder)
{
    SnapshotHarness h;
    // 70 stored articles dated in seconds and milliseconds alike, then 5 given ones, one second apart.
    ordered_json storedArticles = ordered_json::array();
    for (int i = 0; i < 70; ++i) {
        ordered_json entry = article(u"s%1"_s.arg(i)).toJson();
        // Even entries are in seconds and odd ones in milliseconds: s2 holds 1700000002 and s3
        // holds 1700000003000. Compared as raw numbers, every odd entry would look newer than
        // every even one.
        entry["updatedAt"] = i % 2 ? ordered_json(1700000000000 + i * 1000) : ordered_json(1700000000 + i);
        storedArticles.push_back(entry);
    }
    // The list goes straight into the store because a save would already cut it to sixty.
    h.storeText(Service::kHomeSnapshotKey, QString::fromStdString(ordered_json {{"articles", storedArticles}}.dump()));
    QList<ArticleModel> given;
    for (int i = 70; i < 75; ++i) {
        ArticleModel each = article(u"s%1"_s.arg(i));
        // formatIsoUtc takes microseconds here, so s70 is dated 1700000070 seconds, one second
        // after the stored s69.
        each.updatedAt = json::formatIsoUtc((1700000000 + qint64(i)) * 1000000);
        given += each;
    }
    h.run(h.service->saveHomeSnapshot({.articles = given}));
    // Dates rise with the number, so of the 75 candidates s74 down to s15 remain, 74 - 15 + 1 =
    // 60, and s0 to s14 fall out.
    QStringList expected;
    for (int i = 74; i >= 15; --i)
        expected += u"s%1"_s.arg(i);
    EXPECT_EQ(idsAt(stored(h), "articles"), expected);

    // Equal dates keep the input order, so a repeated save stores the same list.
    SnapshotHarness same;
    QList<ArticleModel> undated {article(u"c"_s), article(u"a"_s), article(u"b"_s)};
    same.run(same.service->saveHomeSnapshot({.articles = undated}));
    same.run(same.service->saveHomeSnapshot({.articles = undated}));
    EXPECT_EQ(idsAt(stored(same), "articles"), (QStringList {u"c"_s, u"a"_s, u"b"_s}));
}

TEST(OfflineHomeSnapshot, ADamagedPreviewGivesTheFullSnapshotWithoutHeavyFields)
{
    SnapshotHarness h;
    ordered_json book = BookModel {.id = u"b1"_s, .title = u"Кітап"_s, .description = u"Ұзын сипаттама"_s}.toJson();
    // The number 5 beside a real book and the text in place of a list must each be skipped without
    // costing the other lists.
    ordered_json document {{"schemaVersion", 1}, {"books", ordered_json::array({book, 5})},
        {"articles", ordered_json::array({article(u"a"_s, u"article"_s, u"[{\"text\":\"мәтін\"}]"_s).toJson()})},
        {"storyArticles", "not a list"}};
    h.storeText(Service::kHomeSnapshotKey, QString::fromStdString(document.dump()));
    // This text is cut off and cannot be parsed, so readHomePreview has to build its answer from
    // the full snapshot.
    h.storeText(Service::kHomePreviewKey, u"{\"articles\": ["_s);

    const HomeSnapshotData preview = h.run(h.service->readHomePreview());
    ASSERT_EQ(preview.books.size(), 1);
    EXPECT_FALSE(preview.books[0].description);
    ASSERT_EQ(preview.articles.size(), 1);
    EXPECT_FALSE(preview.articles[0].contentJson);

    const HomeSnapshotData full = h.run(h.service->readHomeSnapshot());
    ASSERT_EQ(full.articles.size(), 1);
    EXPECT_TRUE(full.articles[0].contentJson);
}

TEST(OfflineHomeSnapshot, ASaveKeepsWhatItWasNotGiven)
{
    SnapshotHarness h;
    // Nothing is in the store yet, so the bundled asset is the base that the save merges into,
    // including its schemaVersion of 4.
    h.writeAsset(Service::kHomeSnapshotAsset,
        ordered_json {{"schemaVersion", 4}, {"continueReading", ordered_json::array({{{"id", "c1"}, {"title", "T"}}})},
            {"recommendedArticleIds", ordered_json::array({"r1"})}});
    h.run(h.service->saveHomeSnapshot({.banners = QList {BannerItem {.id = 3, .title = u"Абай"_s}},
        .recommendedBookIds = QStringList {u" b1"_s, u"b1"_s}}));
    const HomeSnapshotData data = h.run(h.service->readHomeSnapshot());
    EXPECT_EQ(data.generatedAt, QDateTime::fromMSecsSinceEpoch(FakeClock::kDefaultStartUtcMs, Qt::UTC));
    ASSERT_EQ(data.banners.size(), 1);
    EXPECT_EQ(data.banners[0].title, u"Абай"_s);
    ASSERT_EQ(data.continueReading.size(), 1);
    // " b1" and "b1" are the same identifier once trimmed, so one remains.
    EXPECT_EQ(data.recommendedBookIds, (QStringList {u"b1"_s}));
    EXPECT_EQ(data.recommendedArticleIds, (QStringList {u"r1"_s}));
    EXPECT_EQ(stored(h).at("schemaVersion"), 4);
}

TEST(OfflineHomeSnapshot, AFailedStoreLeavesTheSnapshotAndLaterSavesRun)
{
    SnapshotHarness h;
    h.run(h.service->saveHomeSnapshot({.recommendedArticleIds = QStringList {u"first"_s}}));
    // A refused write does not surface as an exception: the save still completes, and the reader
    // goes on giving the last stored list.
    h.store->refuseWrites = true;
    h.run(h.service->saveHomeSnapshot({.recommendedArticleIds = QStringList {u"refused"_s}}));
    EXPECT_EQ(h.run(h.service->readHomeSnapshot()).recommendedArticleIds, (QStringList {u"first"_s}));
    h.store->refuseWrites = false;
    h.run(h.service->saveHomeSnapshot({.recommendedArticleIds = QStringList {u"later"_s}}));
    EXPECT_EQ(h.run(h.service->readHomeSnapshot()).recommendedArticleIds, (QStringList {u"later"_s}));
}
