#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/home/home_discovery_selection.h"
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

// The book refers to its category by id only; the embedded category is tried separately in the
// last test.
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

// Names are compared after case, spaces, underscores and dashes are evened out, and a
// transliterated alias matches as well. A shelf without aliases matches only its own name,
// compared in the same loose way.
TEST(HomeDiscoverySelection, CategoryNamesMatchTheirShelfInEitherScriptWhateverTheSeparators)
{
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
    // This name has no fixed ids and no category in the list matches it, so nothing is made up for
    // it.
    EXPECT_TRUE(HomeDiscoverySelection::categoriesFor(u"Ертегілер"_s, categories).isEmpty());
}

TEST(HomeDiscoverySelection, PreviewTakesEachShelfsShareThenFillsInInputOrder)
{
    // No categories are given: the shelves' fixed identifiers still have stand-in categories.
    QList<BookModel> books {shelfBook(u"w1"_s, u"cat-alem-adebieti"_s), shelfBook(u"o1"_s, u"other"_s),
        shelfBook(u"k1"_s, u"cat-proza"_s), shelfBook(u"k2"_s, u"kazakh-classics"_s),
        shelfBook(u"t1"_s, u"37b9ce3d-17e9-4fb9-b6c1-6ebd9f83a000"_s)};
    // An inactive book must stay out even when the limit of 100 leaves plenty of room.
    books[1].isActive = false;
    // The result follows the shelves and not the input: t1 is last in the list but leads, and with
    // a limit of 2 the first two shelves give one book each, so k2 has to wait.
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
    // The book has no categoryId and the category list is empty, so only the name of its embedded
    // category can bring it into the pool.
    BookModel embedded {
        .id = u"e"_s, .title = u"e"_s, .category = BookCategory {.id = u"x"_s, .name = u"Шетел әдебиеті"_s}};
    EXPECT_EQ(HomeDiscoverySelection::poolFor(shelf, {embedded}, {}).size(), 1);
}

} // namespace
} // namespace home_discovery_selection_test
