#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/home/home_discovery_selection.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

BookModel shelfBook(const QString &id, const QString &categoryId)
{
    return BookModel {.id = id, .title = id, .categoryId = categoryId};
}

QStringList idsOf(const QList<BookModel> &books)
{
    QStringList ids;
    for (const BookModel &book : books)
        ids += book.id;
    return ids;
}

} // namespace

TEST(HomeDiscoverySelection, PreviewTakesEachShelfsShareThenFillsInInputOrder)
{
    // No categories are given: the shelves' fixed identifiers still have stand-in categories.
    QList<BookModel> books {shelfBook(u"w1"_s, u"cat-alem-adebieti"_s), shelfBook(u"o1"_s, u"other"_s),
        shelfBook(u"k1"_s, u"cat-proza"_s), shelfBook(u"k2"_s, u"kazakh-classics"_s),
        shelfBook(u"t1"_s, u"37b9ce3d-17e9-4fb9-b6c1-6ebd9f83a000"_s)};
    books[1].isActive = false;
    EXPECT_EQ(idsOf(HomeDiscoverySelection::previewBooks(books, {}, 2)), (QStringList {u"t1"_s, u"k1"_s}));
    EXPECT_EQ(idsOf(HomeDiscoverySelection::previewBooks(books, {}, 100)),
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
    BookModel embedded {
        .id = u"e"_s, .title = u"e"_s, .category = BookCategory {.id = u"x"_s, .name = u"Шетел әдебиеті"_s}};
    EXPECT_EQ(HomeDiscoverySelection::poolFor(shelf, {embedded}, {}).size(), 1);
}
