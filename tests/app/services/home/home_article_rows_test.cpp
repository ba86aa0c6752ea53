/*
 * Checks which articles a home row shows and in what order. Blank and hidden ids are left out and
 * the rest is ordered newest first; then recommended ids move articles forward, and the row is
 * capped. The general row keeps its two newest in front of the recommended ones, while a family
 * row lets a recommended story lead. The last test covers how the list of recommended ids is
 * itself put together.
 */
#include "app/services/home/home_article_rows.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace home_article_rows_test {
namespace {

// Day n of March 2024: a larger n is newer.
ArticleModel article(const QString &id, int day, std::optional<QString> type = std::nullopt)
{
    ArticleModel a;
    a.id = id;
    a.title = id;
    // The day is padded to two digits because the ISO date needs them: day 3 becomes 2024-03-03.
    a.createdAt = QString(u"2024-03-%1T08:00:00Z"_s).arg(day, 2, 10, QChar(u'0'));
    a.articleType = std::move(type);
    return a;
}

QStringList idsOf(const QList<ArticleModel> &articles)
{
    QStringList ids;
    for (const ArticleModel &a : articles)
        ids += a.id;
    return ids;
}

// Five general articles, "n1" the newest and "n5" the oldest, given out of order.
QList<ArticleModel> fiveGeneral()
{
    return {article(u"n3"_s, 3), article(u"n1"_s, 5), article(u"n5"_s, 1), article(u"n2"_s, 4), article(u"n4"_s, 2)};
}

// With n4 and n5 recommended, n1 and n2 stay in front, the named two follow, and n3 comes last.
// Naming n1, which is pinned already, neither repeats it nor changes the order.
TEST(HomeArticleRows, TheGeneralRowPinsTheTwoNewestThenPutsTheRecommendedFirst)
{
    const struct {
        const char *name;
        QStringList ids;
        QStringList row;
    } rows[] = {
        {"namingFourthAndFifth", {u"n4"_s, u"n5"_s}, {u"n1"_s, u"n2"_s, u"n4"_s, u"n5"_s, u"n3"_s}},
        {"namingTheNewest", {u"n1"_s}, {u"n1"_s, u"n2"_s, u"n3"_s, u"n4"_s, u"n5"_s}},
        {"noIds", {}, {u"n1"_s, u"n2"_s, u"n3"_s, u"n4"_s, u"n5"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(idsOf(homeArticleRows::orderForHome(fiveGeneral(), row.ids, {})), row.row);
    }
}

TEST(HomeArticleRows, AFamilyRowPinsNothingSoANamedOlderStoryLeads)
{
    // The article g is the newest but has no type, so the story row must leave it out.
    const QList<ArticleModel> stories {article(u"s1"_s, 9, u"story"_s), article(u"s2"_s, 8, u"story"_s),
        article(u"s3"_s, 7, u"story"_s), article(u"g"_s, 10)};
    EXPECT_EQ(idsOf(homeArticleRows::orderForFamily(stories, u"story"_s, {u"s3"_s}, {})),
        (QStringList {u"s3"_s, u"s1"_s, u"s2"_s}));
    EXPECT_EQ(
        idsOf(homeArticleRows::orderForFamily(stories, u"story"_s, {}, {})), (QStringList {u"s1"_s, u"s2"_s, u"s3"_s}));
}

TEST(HomeArticleRows, RowsAreCappedAt24GeneralAnd12FamilyArticles)
{
    QList<ArticleModel> general;
    QList<ArticleModel> stories;
    // The remainder keeps the day between 1 and 28, so each date is valid. Some dates repeat, as
    // for 1 and 29, which does not matter because only the size is checked.
    for (int i = 1; i <= 30; ++i)
        general.append(article(u"g"_s + QString::number(i), 1 + i % 28));
    for (int i = 1; i <= 13; ++i)
        stories.append(article(u"s"_s + QString::number(i), i, u"story"_s));
    EXPECT_EQ(homeArticleRows::orderForHome(general, {}, {}).size(), 24);
    EXPECT_EQ(homeArticleRows::orderForFamily(stories, u"story"_s, {}, {}).size(), 12);
}

TEST(HomeArticleRows, FamilyFiltersKeepTheirFamilyAndLeaveHiddenAndBlankIdsOut)
{
    // The hidden and the blank article are newer than g1, so either would come first in the
    // general row if it slipped through. The hidden id is stored with spaces while the set holds
    // it trimmed, so the lookup has to trim.
    const QList<ArticleModel> mixed {article(u"g1"_s, 3), article(u" hidden "_s, 4), article(u"  "_s, 9),
        article(u"s1"_s, 2, u"story"_s), article(u"c1"_s, 1, u"current_affairs"_s)};
    const QSet<QString> hidden {u"hidden"_s};
    EXPECT_EQ(idsOf(homeArticleRows::filterByFamily(mixed, u"story"_s, hidden)), QStringList {u"s1"_s});
    EXPECT_EQ(idsOf(homeArticleRows::filterByFamily(mixed, u"current_affairs"_s, hidden)), QStringList {u"c1"_s});
    EXPECT_EQ(idsOf(homeArticleRows::orderForHome(mixed, {}, hidden)), QStringList {u"g1"_s})
        << "the hidden one and the blank id never show";
    EXPECT_TRUE(homeArticleRows::isHidden(article(u" hidden"_s, 1), hidden));
    EXPECT_FALSE(homeArticleRows::isHidden(article(u""_s, 1), {u""_s}));
}

TEST(HomeArticleRows, EffectiveIdsAppendTheLocalOnesOnceTrimmed)
{
    EXPECT_EQ(homeArticleRows::effectiveIds({u" a"_s, u"b"_s}, {}), (QStringList {u" a"_s, u"b"_s}))
        << "without local ids the ids stay as they are";
    // Once there are local ids, both lists are trimmed, blank ids are dropped and the first
    // occurrence keeps its place: b and a are already there, so only c is added.
    EXPECT_EQ(homeArticleRows::effectiveIds({u" a"_s, u"b"_s, u""_s}, {u"b"_s, u"c "_s, u"a"_s}),
        (QStringList {u"a"_s, u"b"_s, u"c"_s}));
}

} // namespace
} // namespace home_article_rows_test
