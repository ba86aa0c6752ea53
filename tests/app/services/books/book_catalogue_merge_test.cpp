/*
 * Checks the rules by which BookCatalogueMerge joins a server's list of books and categories with
 * the stored ones. The tests build both sides by hand, then look at the writes and deletes of a
 * plan, or at the single record a merge gives. Planning takes the stored records as a map keyed by
 * id, while merging one book takes a pointer to its stored record, null when there is none. Most
 * book tests start from one base record and alter a few fields, so a failure points at one rule.
 */
#include "app/services/books/book_catalogue_merge.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace book_catalogue_merge_test {
namespace {

// Expected paths are built from this same folder, so the accepted locations move with the argument
// and not with the machine running the tests.
const QString kSupport = u"/home/u/.local/share/zelmora"_s;

// Each call returns a fresh record, so a test may alter its copy freely. Thumbnail, cover and file
// path are left out, and updatedAt 1000 and the May creation date are the baselines that the
// "newer" rows exceed.
BookModel catalogueBook()
{
    return BookModel {.id = u"b1"_s,
        .title = u"Абай жолы"_s,
        .categoryId = u"cat-proza"_s,
        .slug = u"abai-joly"_s,
        .updatedAt = 1000,
        .author = u"Мұхтар Әуезов"_s,
        .createdAt = u"2024-05-01T08:00:00Z"_s,
        .imagePaths = {u"images/1.png"_s}};
}

// The merged record is filled in even when the plan holds no write.
struct Merge {
    bool written;
    BookModel merged;
};

// Plans a list of one book against a map of one, with removal of missing books off. Both books
// need the same id: the plan finds the stored one by key, while mergedBook is handed it directly.
Merge mergeOne(const BookModel &incoming, const BookModel &stored)
{
    const BookCatalogueMerge::BookPlan plan
        = BookCatalogueMerge::planBooks({incoming}, {{stored.id, stored}}, false, kSupport);
    return {!plan.writes.isEmpty(), BookCatalogueMerge::mergedBook(incoming, &stored, kSupport)};
}

TEST(BookCatalogueMerge, OnlyChangesThatMatterCauseAWrite)
{
    BookModel stored = catalogueBook();
    // The base record has no thumbnail, so the "unchanged" row also proves that a thumbnail
    // missing from the incoming book does not count as a change.
    stored.thumbnailUrl = u"https://a.test/t0.png"_s;
    // A differing slug or image list alone must not cause a write, nor blanks around the same
    // category id. One step in time does: updatedAt 1001 against the stored 1000.
    const struct {
        const char *name;
        std::function<void(BookModel &)> change;
        bool written;
    } rows[] = {
        {"unchanged", [](BookModel &) {}, false},
        {"slugOnly", [](BookModel &b) { b.slug = u"other"_s; }, false},
        {"imagePathsOnly", [](BookModel &b) { b.imagePaths = {u"images/9.png"_s}; }, false},
        {"sameThumbnail", [](BookModel &b) { b.thumbnailUrl = u"https://a.test/t0.png"_s; }, false},
        {"sameCategoryWithBlanks", [](BookModel &b) { b.categoryId = u" cat-proza "_s; }, false},
        {"newerUpdate", [](BookModel &b) { b.updatedAt = 1001; }, true},
        {"newerCreation", [](BookModel &b) { b.createdAt = u"2024-06-01T08:00:00Z"_s; }, true},
        {"otherCategory", [](BookModel &b) { b.categoryId = u"cat-poeziya"_s; }, true},
        {"newThumbnail", [](BookModel &b) { b.thumbnailUrl = u"https://a.test/t.png"_s; }, true},
        {"otherTitle", [](BookModel &b) { b.title = u"Қан мен тер"_s; }, true},
        {"embeddedCategoryName", [](BookModel &b) { b.category = BookCategory {.name = u"Проза"_s}; }, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new base for each row keeps one row's change from leaking into the next.
        BookModel incoming = catalogueBook();
        row.change(incoming);
        EXPECT_EQ(mergeOne(incoming, stored).written, row.written);
    }
}

TEST(BookCatalogueMerge, ADeletedBookListedAgainComesBack)
{
    BookModel stored = catalogueBook();
    // The flag is the only difference between the two records, so it alone has to trigger the
    // write; otherwise the book would stay marked as deleted.
    stored.deleted = true;

    const Merge merge = mergeOne(catalogueBook(), stored);

    EXPECT_TRUE(merge.written);
    EXPECT_FALSE(merge.merged.deleted);
}

TEST(BookCatalogueMerge, TheDeviceSideOfAStoredBookSurvivesWhateverTheServerSends)
{
    BookModel stored = catalogueBook();
    stored.thumbnailUrl = u"https://a.test/old.png"_s;
    stored.localFilePath = kSupport + u"/books/b1"_s;
    stored.isDownloaded = true;
    stored.readingProgress = 0.4;
    BookModel incoming = catalogueBook();
    // This path lies inside the books folder, so being out of bounds is not what rejects it. It
    // loses because the stored book already has a path.
    incoming.localFilePath = kSupport + u"/books/other"_s;
    incoming.isDownloaded = false;
    incoming.readingProgress = 0.9;
    // Two spaces, not an empty string, so the merge has to treat whitespace as no date.
    incoming.createdAt = u"  "_s;

    const BookModel merged = mergeOne(incoming, stored).merged;

    EXPECT_EQ(merged.thumbnailUrl, u"https://a.test/old.png"_s) << "a missing thumbnail keeps the stored one";
    EXPECT_EQ(merged.localFilePath, kSupport + u"/books/b1"_s);
    EXPECT_TRUE(merged.isDownloaded);
    EXPECT_EQ(merged.readingProgress, 0.4);
    EXPECT_EQ(merged.createdAt, stored.createdAt) << "a blank date keeps the stored one";
}

TEST(BookCatalogueMerge, ThePackedCoverOfAStoredBookBecomesItsLocalCover)
{
    // The first row loses its leading blank and slash to become a packed path. The second keeps
    // the stored cover as it is, blanks included. In the third a stored cover of one space counts
    // as none and the web thumbnail is not packed, so the incoming cover is used.
    const struct {
        const char *name;
        std::optional<QString> storedCover;
        std::optional<QString> thumbnail;
        std::optional<QString> incomingCover;
        std::optional<QString> merged;
    } rows[] = {
        {"packedThumbnail", std::nullopt, u" /assets/offline/images/books/b1.png"_s, std::nullopt,
            u"assets/offline/images/books/b1.png"_s},
        {"storedWins", u"  /x/cover.png"_s, u"/assets/a.png"_s, std::nullopt, u"  /x/cover.png"_s},
        {"incomingInsideCoverFolder", u" "_s, u"https://a.test/t.png"_s, kSupport + u"/book_covers/b1.png"_s,
            kSupport + u"/book_covers/b1.png"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BookModel stored = catalogueBook();
        stored.localCoverPath = row.storedCover;
        stored.thumbnailUrl = row.thumbnail;
        // The incoming book has no thumbnail, so a packed cover in the result can only come from
        // the stored one.
        BookModel incoming = catalogueBook();
        incoming.localCoverPath = row.incomingCover;
        EXPECT_EQ(BookCatalogueMerge::mergedBook(incoming, &stored, kSupport).localCoverPath, row.merged);
    }
}

// Fixed: the server could point the device's cover and book paths at any file.
TEST(BookCatalogueMerge, AServerNamesDevicePathsOnlyInsideTheApplicationsFolders)
{
    // Covers and book files have separate folders, so no row is accepted as both. The
    // "escapesByDots" path begins with the books folder, yet its three steps up lead to
    // /home/u/.local/etc/passwd, which a plain prefix comparison would miss.
    const struct {
        const char *name;
        QString path;
        bool cover;
        bool bookFile;
    } rows[] = {
        {"packedAsset", u"assets/offline/images/books/b1.png"_s, true, false},
        {"coverFile", kSupport + u"/book_covers/b1.png"_s, true, false},
        {"bookFolder", kSupport + u"/books/b1"_s, false, true},
        {"escapesByDots", kSupport + u"/books/../../../etc/passwd"_s, false, false},
        {"systemFile", u"/etc/passwd"_s, false, false},
        {"relative", u"books/b1"_s, false, false},
        {"theFolderItself", kSupport + u"/books"_s, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BookCatalogueMerge::acceptedCoverPath(row.path, kSupport).has_value(), row.cover);
        EXPECT_EQ(BookCatalogueMerge::acceptedBookFilePath(row.path, kSupport).has_value(), row.bookFile);
        BookModel incoming = catalogueBook();
        incoming.localCoverPath = row.path;
        incoming.localFilePath = row.path;
        // With no stored book there is no device side to prefer, so the incoming paths stay or go
        // purely by the acceptance rules checked above.
        const BookModel merged = BookCatalogueMerge::mergedBook(incoming, nullptr, kSupport);
        EXPECT_EQ(merged.localCoverPath.has_value(), row.cover);
        EXPECT_EQ(merged.localFilePath.has_value(), row.bookFile);
    }
}

TEST(BookCatalogueMerge, MissingBooksAreDeletedOnlyWhenAskedAndTheListIsNotEmpty)
{
    BookModel gone = catalogueBook();
    gone.id = u"gone"_s;
    BookModel alreadyGone = gone;
    alreadyGone.id = u"alreadyGone"_s;
    alreadyGone.deleted = true;
    const QMap<QString, BookModel> stored {
        {u"b1"_s, catalogueBook()}, {u"gone"_s, gone}, {u"alreadyGone"_s, alreadyGone}};
    BookModel deletedByServer = catalogueBook();
    deletedByServer.id = u"x"_s;
    deletedByServer.deleted = true;

    // The book flagged by the server comes first, although it is not stored. The stored books
    // missing from the list follow in the map's key order, "alreadyGone" before "gone", including
    // the one already marked deleted.
    EXPECT_EQ(BookCatalogueMerge::planBooks({catalogueBook(), deletedByServer}, stored, true, kSupport).deletes,
        (QStringList {u"x"_s, u"alreadyGone"_s, u"gone"_s}));
    EXPECT_EQ(BookCatalogueMerge::planBooks({catalogueBook()}, stored, false, kSupport).deletes, QStringList());
    // An empty list removes nothing even with removal switched on, so an empty answer cannot wipe
    // the stored catalogue.
    EXPECT_EQ(BookCatalogueMerge::planBooks({}, stored, true, kSupport).deletes, QStringList());
}

TEST(BookCatalogueMerge, ADefaultIconWithoutAnUpdateTimeKeepsTheStoredIcon)
{
    const BookCategory stored {.id = u"c"_s, .name = u"Проза"_s, .icon = u"fas fa-feather"_s, .color = u"#112233"_s};
    const struct {
        const char *name;
        qint64 updatedAt;
        QString icon;
        QString color;
    } rows[] = {{"zeroKeepsStored", 0, u"fas fa-feather"_s, u"#112233"_s},
        {"fiveTakesIncoming", 5, u" FAS FA-BOOK "_s, u"#0d6efd"_s}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The icon counts as the default despite its blanks and capitals, and no colour is given.
        // With updatedAt 0 the stored icon and colour win; with 5 the icon is written exactly as
        // received and the colour becomes #0d6efd.
        const BookCategory incoming {
            .id = u"c"_s, .name = u"Проза"_s, .icon = u" FAS FA-BOOK "_s, .updatedAt = row.updatedAt};
        const BookCatalogueMerge::CategoryPlan plan
            = BookCatalogueMerge::planCategories({incoming}, {{u"c"_s, stored}});
        if (row.updatedAt == 0) {
            EXPECT_TRUE(plan.writes.isEmpty()) << "nothing differs once the defaults are resolved";
            continue;
        }
        // ASSERT leaves the test at once, so the indexing below never runs on an empty list.
        ASSERT_EQ(plan.writes.size(), 1);
        EXPECT_EQ(plan.writes[0].icon, row.icon);
        EXPECT_EQ(plan.writes[0].color, row.color);
    }
}

TEST(BookCatalogueMerge, ACategoryKeepsItsStoredAddressesAndCoverAndOnlyADeletedOneIsRemoved)
{
    const BookCategory stored {.id = u"c"_s,
        .name = u"Проза"_s,
        .iconUrl = u"https://a.test/i.png"_s,
        .thumbnailUrl = u"https://a.test/t.png"_s,
        .localCoverPath = u"/covers/c.png"_s};
    // A blank icon address and an absent thumbnail both mean "not sent", so the new name is the
    // only change that reaches the write.
    const BookCategory renamed {.id = u"c"_s, .name = u"Поэзия"_s, .iconUrl = u"  "_s};
    const BookCategory deleted {.id = u"d"_s, .deleted = true};

    // Category "e" is stored but not listed and still must not be deleted. Unlike books,
    // categories go only when the server flags them, as it does with "d".
    const BookCatalogueMerge::CategoryPlan plan
        = BookCatalogueMerge::planCategories({renamed, deleted}, {{u"c"_s, stored}, {u"e"_s, stored}});

    ASSERT_EQ(plan.writes.size(), 1);
    EXPECT_EQ(plan.writes[0].name, u"Поэзия"_s);
    EXPECT_EQ(plan.writes[0].iconUrl, u"https://a.test/i.png"_s);
    EXPECT_EQ(plan.writes[0].thumbnailUrl, u"https://a.test/t.png"_s);
    EXPECT_EQ(plan.writes[0].localCoverPath, u"/covers/c.png"_s);
    EXPECT_EQ(plan.deletes, QStringList {u"d"_s});
}

} // namespace
} // namespace book_catalogue_merge_test
