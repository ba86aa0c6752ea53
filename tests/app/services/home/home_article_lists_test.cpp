/*
 * Checks how article lists from two sources become one list, newest first. Each article gets a
 * sort date in microseconds, merging joins records whose trimmed ids agree, and sorting uses the
 * same dates. The helper builds records with only the fields that matter here, and idsOf reduces a
 * result to its order.
 */
#include "app/services/home/home_article_lists.h"
#include "tests/support/qstring_printer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace home_article_lists_test {
namespace {

// The id stands in for a missing title, so a test names a title only where it has to tell two
// records of one id apart.
ArticleModel article(const QString &id, std::optional<QString> createdAt, const QString &title = {})
{
    ArticleModel a;
    a.id = id;
    a.title = title.isEmpty() ? id : title;
    a.createdAt = std::move(createdAt);
    return a;
}

// Ids are trimmed here because a merged record may carry the spaces of either source, which these
// tests leave open.
QStringList idsOf(const QList<ArticleModel> &articles)
{
    QStringList ids;
    for (const ArticleModel &a : articles)
        ids += a.id.trimmed();
    return ids;
}

TEST(HomeArticleLists, TheSortDateTakesTheFirstPresentTimeEvenWhenItDoesNotParse)
{
    // The fallback date is midnight in local time, as no zone is given, whereas the parsed dates
    // end in Z and are compared in UTC. Multiplying by 1000 turns milliseconds into microseconds.
    const qint64 year2000 = QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() * 1000;
    ArticleModel createdWins = article(u"a"_s, u"2024-03-01T00:00:00Z"_s);
    createdWins.publishedAt = u"2025-01-01T00:00:00Z"_s;
    ArticleModel emptyCreated = article(u"b"_s, u""_s);
    emptyCreated.publishedAt = u"2025-01-01T00:00:00Z"_s;
    ArticleModel onlyUpdated = article(u"c"_s, std::nullopt);
    onlyUpdated.updatedAt = u"2023-05-05T10:00:00Z"_s;

    EXPECT_EQ(homeArticleLists::articleSortDate(createdWins),
        QDateTime(QDate(2024, 3, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch() * 1000);
    // A createdAt that is present but does not parse ends the search: the valid publishedAt is not
    // tried, and the article sorts as if from 2000.
    EXPECT_EQ(homeArticleLists::articleSortDate(emptyCreated), year2000);
    EXPECT_EQ(homeArticleLists::articleSortDate(article(u"d"_s, std::nullopt)), year2000);
    EXPECT_EQ(homeArticleLists::articleSortDate(onlyUpdated),
        QDateTime(QDate(2023, 5, 5), QTime(10, 0), QTimeZone::utc()).toMSecsSinceEpoch() * 1000);
}

TEST(HomeArticleLists, MergingKeysOnTheTrimmedIdDropsBlankIdsAndSortsNewestFirst)
{
    // The record with the blank id has the newest date, 2030, so it would lead the result if it
    // were not dropped. The two a1 records differ in spacing and title only.
    const QList<ArticleModel> first {
        article(u"old"_s, u"2020-01-01T00:00:00Z"_s),
        article(u" a1"_s, u"2024-01-01T00:00:00Z"_s, u"first"_s),
        article(u"  "_s, u"2030-01-01T00:00:00Z"_s),
        article(u"a1"_s, u"2024-01-01T00:00:00Z"_s, u"replaced"_s),
    };
    const QList<ArticleModel> second {
        article(u"new"_s, u"2025-06-01T00:00:00Z"_s),
        article(u"a1 "_s, u"2024-01-01T00:00:00Z"_s, u"incoming"_s),
    };
    const QList<ArticleModel> merged = homeArticleLists::mergeArticleLists(first, second);
    EXPECT_EQ(idsOf(merged), (QStringList {u"new"_s, u"a1"_s, u"old"_s}));
    // The later record of the first list stands in its place; the second's record of the id is merged into it.
    EXPECT_EQ(merged[1].title, ArticleModel::mergeDuplicates(first[3], second[1]).title);
    EXPECT_TRUE(homeArticleLists::mergeArticleLists({}, {}).isEmpty());
}

TEST(HomeArticleLists, SortingKeepsTheOrderOfEqualDates)
{
    // Both undated articles share the fallback date of 2000, so they sort after y, and only a
    // stable sort is sure to keep x before z.
    QList<ArticleModel> articles {
        article(u"x"_s, std::nullopt), article(u"y"_s, u"2021-01-01T00:00:00Z"_s), article(u"z"_s, std::nullopt)};
    homeArticleLists::sortArticlesByDate(articles);
    EXPECT_EQ(idsOf(articles), (QStringList {u"y"_s, u"x"_s, u"z"_s}));
}

} // namespace
} // namespace home_article_lists_test
