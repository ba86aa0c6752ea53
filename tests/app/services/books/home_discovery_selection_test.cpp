/*
 * Checks the rules that place categories and books on named shelves and then pick which books to
 * show. Shelf membership comes first, by category name or fixed identifier; the preview and
 * section cases build on it. The rest covers the time-driven choice: the day fixes an order, each
 * three-hour slot moves the starting point, and previous and preferred ids go to the back or the
 * front. Times are passed in, so the current time plays no part.
 */
#include "app/services/books/home_discovery_selection.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace home_discovery_selection_test {
namespace {

QStringList idsOf(const QList<BookCategory> &categories)
{
    QStringList ids;
    for (const BookCategory &category : categories)
        ids.append(category.id);
    return ids;
}

BookModel shelfBook(const QString &id, const QString &categoryId)
{
    return BookModel {.id = id, .title = id, .categoryId = categoryId};
}

QStringList bookIdsOf(const QList<BookModel> &books)
{
    QStringList ids;
    for (const BookModel &book : books)
        ids += book.id;
    return ids;
}

TEST(HomeDiscoverySelection, CategoryNamesMatchTheirShelfInEitherScriptWhateverTheSeparators)
{
    // Names are compared without regard to case, outer spaces or separators: the second row mixes
    // an underscore and a dash. A shelf name outside the fixed shelves still matches itself when
    // only the case differs.
    const struct {
        const char *name;
        QString shelf;
        QString category;
        bool matches;
    } rows[] = {
        {"alias", HomeDiscoverySelection::kPersonalGrowthShelf, u"Жеке даму"_s, true},
        {"caseAndSeparators", HomeDiscoverySelection::kPersonalGrowthShelf, u"  ӨЗІН_ӨЗІ – дамыту "_s, true},
        {"zazeAlias", HomeDiscoverySelection::kKazakhLiteratureShelf, Kz2ZazeService::kz2zaze(u"Қазақ классикасы"_s),
            true},
        {"latinAlias", HomeDiscoverySelection::kWorldLiteratureShelf, u"literature"_s, true},
        {"otherShelfsAlias", HomeDiscoverySelection::kWorldLiteratureShelf, u"Қазақ әдебиеті"_s, false},
        {"notAShelfMatchesItsOwnName", u"Ертегілер"_s, u"ертегілер"_s, true},
        {"notAShelfOtherName", u"Ертегілер"_s, u"Поэзия"_s, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeDiscoverySelection::matchesCategory(row.shelf, row.category), row.matches);
    }
}

TEST(HomeDiscoverySelection, AShelfsCategoriesAreMatchesThenStandInsForMissingFixedIds)
{
    const QList<BookCategory> categories {
        {.id = u"x1"_s, .name = u"Шетел әдебиеті"_s},
        {.id = u" cat-alem-adebieti "_s, .name = u"Басқа"_s, .deleted = true},
        {.id = u"x2"_s, .name = u"Literature"_s, .deleted = true},
        {.id = u" kazakh-classics "_s, .name = u"Классика"_s},
        {.id = u"x3"_s, .name = u"Поэзия"_s},
    };

    EXPECT_EQ(idsOf(HomeDiscoverySelection::categoriesFor(HomeDiscoverySelection::kWorldLiteratureShelf, categories)),
        QStringList {u"x1"_s})
        << "a deleted category with the fixed id suppresses its stand-in";
    const QList<BookCategory> kazakh
        = HomeDiscoverySelection::categoriesFor(HomeDiscoverySelection::kKazakhLiteratureShelf, categories);
    EXPECT_EQ(idsOf(kazakh),
        (QStringList {u" kazakh-classics "_s, u"cat-proza"_s, u"cat-poeziya"_s, u"cat-folklor"_s, u"cat-dramaturgiya"_s,
            u"cat-satira"_s}));
    EXPECT_EQ(kazakh[1].name, HomeDiscoverySelection::kKazakhLiteratureShelf);
    EXPECT_EQ(kazakh[1].icon, QString());
    EXPECT_EQ(kazakh[1].createdAt, QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime));
    EXPECT_TRUE(HomeDiscoverySelection::categoriesFor(u"Ертегілер"_s, categories).isEmpty());
}

TEST(HomeDiscoverySelection, PreviewTakesEachShelfsShareThenFillsInInputOrder)
{
    // No categories are given: the shelves' fixed identifiers still have stand-in categories.
    QList<BookModel> books {shelfBook(u"w1"_s, u"cat-alem-adebieti"_s), shelfBook(u"o1"_s, u"other"_s),
        shelfBook(u"k1"_s, u"cat-proza"_s), shelfBook(u"k2"_s, u"kazakh-classics"_s),
        shelfBook(u"t1"_s, u"37b9ce3d-17e9-4fb9-b6c1-6ebd9f83a000"_s)};
    books[1].isActive = false;
    // t1 is last in the input and w1 first, yet t1 leads and w1 is cut: shelf order decides before
    // input order. With a limit of 2, k1 alone stands for its shelf; with 100, k2 follows it. The
    // inactive o1 is in neither result.
    EXPECT_EQ(bookIdsOf(HomeDiscoverySelection::previewBooks(books, {}, 2)), (QStringList {u"t1"_s, u"k1"_s}));
    EXPECT_EQ(bookIdsOf(HomeDiscoverySelection::previewBooks(books, {}, 100)),
        (QStringList {u"t1"_s, u"k1"_s, u"k2"_s, u"w1"_s}));
    EXPECT_TRUE(HomeDiscoverySelection::previewBooks(books, {}, 0).isEmpty());
}

TEST(HomeDiscoverySelection, CategoryNamesMatchInEitherScriptAndSpelling)
{
    const QString shelf = u"Әлем әдебиеті"_s;
    for (const QString &name : {u"Шетел әдебиеті"_s, u"шетел_әдебиеті"_s, u" шетел – әдебиеті "_s,
             Kz2ZazeService::kz2zaze(u"Шетел әдебиеті"_s)})
        EXPECT_TRUE(HomeDiscoverySelection::matchesCategory(shelf, name)) << name.toStdString();
    EXPECT_FALSE(HomeDiscoverySelection::matchesCategory(shelf, u"Қазақ әдебиеті"_s));
    // With no categoryId and no category list, the name of the embedded category is all that can
    // put this book on the shelf.
    BookModel embedded {
        .id = u"e"_s, .title = u"e"_s, .category = BookCategory {.id = u"x"_s, .name = u"Шетел әдебиеті"_s}};
    EXPECT_EQ(HomeDiscoverySelection::poolFor(shelf, {embedded}, {}).size(), 1);
}

TEST(HomeDiscoverySelection, StableHashIsThirtyOneBitFnv)
{
    // The empty text yields the 32-bit FNV offset basis unchanged, top bit included, so the cut to
    // 31 bits can show only once a character is hashed.
    EXPECT_EQ(HomeDiscoverySelection::_stableHash(QString()), 0x811c9dc5u);
    EXPECT_EQ(HomeDiscoverySelection::_stableHash(u"Абай"_s), 0x379d5da5u);
}

TEST(HomeDiscoverySelection, DayAndSlotKeysAreLocalAndUnpadded)
{
    // The slot is the hour divided by three, rounded down: 13:40 gives 13 / 3 = 4 and midnight
    // gives 0, so a day has slots 0 to 7.
    EXPECT_EQ(HomeDiscoverySelection::dayKey(QDateTime(QDate(2025, 1, 9), QTime(23, 59))), u"2025-1-9"_s);
    EXPECT_EQ(HomeDiscoverySelection::slotKey(QDateTime(QDate(2025, 3, 5), QTime(13, 40))), u"2025-3-5-4"_s);
    EXPECT_EQ(HomeDiscoverySelection::slotKey(QDateTime(QDate(2025, 3, 5), QTime(0, 0))), u"2025-3-5-0"_s);
}

TEST(HomeDiscoverySelection, SectionTriesEachShelfByNameThenIdBeforeTheNext)
{
    // cat-proza is a fixed id of the Kazakh literature shelf, but its category bears a personal
    // growth name. That name wins, because the personal growth shelf is tried by name and by id
    // before the Kazakh shelf has its turn.
    const QList<BookCategory> categories {
        {.id = u"cat-proza"_s, .name = u"Жеке даму"_s},
        {.id = u"w"_s, .name = u"Шетел әдебиеті"_s},
    };
    const struct {
        const char *name;
        std::optional<QString> id;
        std::optional<QString> categoryName;
        std::optional<QString> shelf;
    } rows[] = {
        {"shelfOnesNameBeatsShelfTwosId", u" cat-proza "_s, std::nullopt, HomeDiscoverySelection::kPersonalGrowthShelf},
        {"nameAlone", std::nullopt, u"Мировая литература"_s, HomeDiscoverySelection::kWorldLiteratureShelf},
        {"standInId", u"cat-satira"_s, std::nullopt, HomeDiscoverySelection::kKazakhLiteratureShelf},
        {"unknown", u"nope"_s, u"Поэзия"_s, std::nullopt},
        {"nothing", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeDiscoverySelection::sectionFor(categories, row.id, row.categoryName), row.shelf);
    }
}

TEST(HomeDiscoverySelection, CoverReadyBooksBorrowTheFallbacksCoverOrDropTheBook)
{
    QList<BookModel> candidates {
        {.id = u"ok"_s, .coverUrl = u"c-ok"_s},
        {.id = u"borrow"_s, .thumbnailUrl = u"own-thumb"_s},
        {.id = u"none"_s},
        {.id = u"gone"_s, .coverUrl = u"c"_s},
    };
    candidates[3].deleted = true;
    // The id borrow occurs twice and the later entry wins, so the cover is newer, not old. The
    // book none finds a fallback too, but one without a cover, so it still fails the check and is
    // dropped.
    const QList<BookModel> fallback {
        {.id = u"borrow"_s, .coverUrl = u"old"_s},
        {.id = u"borrow"_s, .coverUrl = u"newer"_s, .localCoverPath = u"/covers/b.jpg"_s},
        {.id = u"none"_s},
    };
    const auto presentable = [](const BookModel &book) { return book.coverUrl.has_value(); };
    const QList<BookModel> ready = HomeDiscoverySelection::coverReadyBooks(candidates, presentable, fallback);
    ASSERT_EQ(bookIdsOf(ready), (QStringList {u"ok"_s, u"borrow"_s}));
    EXPECT_EQ(ready[1].coverUrl, u"newer"_s);
    EXPECT_EQ(ready[1].localCoverPath, u"/covers/b.jpg"_s);
    EXPECT_EQ(ready[1].thumbnailUrl, u"own-thumb"_s) << "a missing fallback field keeps the candidate's own";
}

QStringList select(const QStringList &ids, const QDateTime &time, int count, const QStringList &previous = {},
    const QStringList &preferred = {}, int rotation = 0)
{
    return HomeDiscoverySelection::selectById<QString>(
        ids, time, count, [](const QString &id) { return id; }, previous, preferred, rotation);
}

// Must stay in ascending order: a case below sorts a selection and compares it with this list.
const QStringList kIds {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s};

TEST(HomeDiscoverySelection, SelectionKeepsEveryItemOnceAndPutsPreviousOnesLast)
{
    const QDateTime noon(QDate(2025, 3, 5), QTime(12, 0));
    const QStringList all = select(kIds, noon, 100);
    EXPECT_EQ(all.size(), kIds.size()) << "a count above the item count gives every item once";
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()), QSet<QString>(kIds.begin(), kIds.end()));

    EXPECT_EQ(select(kIds, noon, 100, kIds), all) << "all previous: none dropped, same order";

    const QStringList withPrevious = select(kIds, noon, 100, {all[0], all[1]});
    EXPECT_EQ(withPrevious.mid(0, 5), all.mid(2));
    EXPECT_EQ(withPrevious.mid(5), all.mid(0, 2));

    EXPECT_TRUE(select({QString(), QString()}, noon, 3).isEmpty()) << "empty ids never appear";
    EXPECT_EQ(select({u""_s, u"x"_s}, noon, 3), QStringList {u"x"_s});
    EXPECT_TRUE(select(kIds, noon, 0).isEmpty());
}

TEST(HomeDiscoverySelection, PreferredIdsLeadInRankOrder)
{
    const QDateTime midnight(QDate(2025, 3, 5), QTime(0, 30));
    // f is ranked 0 and then again 2, and c is ranked 1, so c leads. zz names no item and is
    // ignored.
    const QStringList picked = select(kIds, midnight, 7, {}, {u"f"_s, u"c"_s, u"f"_s, u"zz"_s});
    EXPECT_EQ(picked.mid(0, 2), (QStringList {u"c"_s, u"f"_s})) << "a repeated preferred id keeps its last rank";
}

TEST(HomeDiscoverySelection, OrderIsStableAllDayAndAdvancesEveryThreeHours)
{
    const QDate day(2025, 3, 5);
    const int count = 2;
    // Slot 0 without rotation starts at the front, so a count of 7 lays out the whole order of the
    // day for the checks below.
    const QStringList early = select(kIds, QDateTime(day, QTime(0, 0)), 7);
    const QStringList beforeThree = select(kIds, QDateTime(day, QTime(2, 59)), 7);
    EXPECT_EQ(early, beforeThree);
    // At 03:00 the step is the count: the width-2 shelf starts two places further on in the same day order.
    const QStringList atThree = select(kIds, QDateTime(day, QTime(3, 0)), count);
    EXPECT_EQ(atThree, early.mid(count, count));
    EXPECT_EQ(select(kIds, QDateTime(day, QTime(0, 0)), count, {}, {}, 1), atThree) << "a rotation is one step";

    QStringList nextDay = select(kIds, QDateTime(day.addDays(1), QTime(0, 0)), 7);
    EXPECT_NE(nextDay, early) << "the day order changes at midnight";
    // The comparison with early has to come first, because sorting reorders nextDay in place.
    std::sort(nextDay.begin(), nextDay.end());
    EXPECT_EQ(nextDay, kIds);
}

TEST(HomeDiscoverySelection, SelectUsesBookIds)
{
    // The ids after the count act as preferred here, since b2 leads; in the helper above that
    // place holds the previous ids, which go last. b1 occurs twice in the input and is picked
    // once.
    const QList<BookModel> books {shelfBook(u"b1"_s, {}), shelfBook(u"b2"_s, {}), shelfBook(u"b1"_s, {})};
    const QList<BookModel> picked
        = HomeDiscoverySelection::select(books, QDateTime(QDate(2025, 1, 1), QTime(9, 0)), 5, {u"b2"_s});
    EXPECT_EQ(bookIdsOf(picked), (QStringList {u"b2"_s, u"b1"_s}));
}

} // namespace
} // namespace home_discovery_selection_test
