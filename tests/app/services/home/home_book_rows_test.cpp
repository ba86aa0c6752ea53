/*
 * Checks how the home picks, orders and merges its books. A cover counts as presentable when it
 * ships with the app or its file is on the device, a remote address alone does not. Ordering drops
 * repeated and blank ids, and merging takes a server's record while keeping what only the device
 * knows. The last test reads the real seed files from the source tree and holds them to the same
 * cover rule.
 */
#include "app/services/home/home_book_rows.h"
#include "app/utils/json/json.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/test_paths.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace home_book_rows_test {
namespace {

BookModel book(const QString &id, const QString &createdAt = u"2024-05-01T00:00:00Z"_s, qint64 updatedAt = 0)
{
    BookModel b;
    b.id = id;
    b.title = id;
    b.createdAt = createdAt;
    b.updatedAt = updatedAt;
    return b;
}

QStringList idsOf(const QList<BookModel> &books)
{
    QStringList ids;
    for (const BookModel &b : books)
        ids += b.id;
    return ids;
}

TEST(HomeBookRows, ACoverIsPresentableOnlyWhenItIsOnTheDeviceOrShipped)
{
    // Counting the calls shows when the file system would be asked, which the result alone cannot
    // tell.
    int fileTests = 0;
    const homeBookRows::FileExists exists = [&fileTests](const QString &path) {
        ++fileTests;
        return path == u"/covers/b.jpg"_s;
    };
    BookModel shippedPath = book(u"a"_s);
    // The leading space is deliberate input: the path still has to be recognised as shipped,
    // without a file test.
    shippedPath.localCoverPath = u" assets/offline/images/books/a.png"_s;
    BookModel stored = book(u"b"_s);
    stored.localCoverPath = u"/covers/b.jpg"_s;
    BookModel missing = book(u"c"_s);
    missing.localCoverPath = u"/covers/gone.jpg"_s;
    BookModel remoteOnly = book(u"d"_s);
    remoteOnly.coverUrl = u"https://cdn.example/d.jpg"_s;
    BookModel shippedUrl = book(u"e"_s);
    shippedUrl.thumbnailUrl = u"assets/offline/images/books/e.png"_s;

    // The caller owns this set and passes it to each call; it is what spares the second test of a
    // file already found.
    QSet<QString> seen;
    EXPECT_TRUE(homeBookRows::coverIsPresentable(shippedPath, seen, exists));
    EXPECT_EQ(fileTests, 0) << "a shipped path needs no file test";
    EXPECT_TRUE(homeBookRows::coverIsPresentable(stored, seen, exists));
    EXPECT_TRUE(homeBookRows::coverIsPresentable(stored, seen, exists));
    EXPECT_EQ(fileTests, 1) << "a file seen once is remembered";
    EXPECT_FALSE(homeBookRows::coverIsPresentable(missing, seen, exists));
    EXPECT_FALSE(homeBookRows::coverIsPresentable(remoteOnly, seen, exists));
    EXPECT_TRUE(homeBookRows::coverIsPresentable(shippedUrl, seen, exists));
}

TEST(HomeBookRows, HomeOrderIsNewestThenLaterUpdateThenIdAndDropsRepeatsAndBlankIds)
{
    // The three books of May 2024 tie on creation: c leads with update 9, and a and b, both at 5,
    // fall back to their ids. The second a is dated 2026 and would lead the row if a repeat could
    // replace the first record.
    const QList<BookModel> books {book(u"b"_s, u"2024-05-01T00:00:00Z"_s, 5),
        book(u"a"_s, u"2024-05-01T00:00:00Z"_s, 5), book(u"c"_s, u"2024-05-01T00:00:00Z"_s, 9),
        book(u"new"_s, u"2025-01-01T00:00:00Z"_s), book(u"undated"_s, u""_s), book(u" "_s),
        book(u"a"_s, u"2026-01-01T00:00:00Z"_s)};
    EXPECT_EQ(idsOf(homeBookRows::orderForHome(books)), (QStringList {u"new"_s, u"c"_s, u"a"_s, u"b"_s, u"undated"_s}));
}

TEST(HomeBookRows, AMergedServerCopyKeepsWhatTheDeviceKnows)
{
    BookModel local = book(u"x"_s);
    local.localFilePath = u"/books/x"_s;
    local.localCoverPath = u"/covers/x.jpg"_s;
    local.isDownloaded = true;
    local.readingProgress = 0.4;
    // The server's id has a leading space, so the match with x works on trimmed ids. The merged
    // record still carries the server's spelling, as the expected list shows.
    BookModel server = book(u" x"_s, u"2024-06-01T00:00:00Z"_s, 77);
    server.title = u"Жаңа атау"_s;
    const QList<BookModel> merged = homeBookRows::mergeIncremental({local, book(u"y"_s)}, {server, book(u"z"_s)});
    ASSERT_EQ(idsOf(merged), (QStringList {u" x"_s, u"y"_s, u"z"_s}));
    EXPECT_EQ(merged[0].title, u"Жаңа атау"_s);
    EXPECT_EQ(merged[0].updatedAt, 77);
    // These four values are missing from the server's record, so replacing the local book outright
    // would lose the download and the reading position.
    EXPECT_EQ(merged[0].localFilePath, u"/books/x"_s);
    EXPECT_EQ(merged[0].localCoverPath, u"/covers/x.jpg"_s);
    EXPECT_TRUE(merged[0].isDownloaded);
    EXPECT_DOUBLE_EQ(merged[0].readingProgress, 0.4);
}

// Only a local cover counts as shown. Book b is on the list with a remote cover and so does not
// count, which lets a copy that has a cover be told apart from it.
TEST(HomeBookRows, ShownWithCoverAndListEqualityLookAtTheVisibleFields)
{
    BookModel withCover = book(u"a"_s);
    withCover.localCoverPath = u"/covers/a.jpg"_s;
    BookModel remote = book(u"b"_s);
    remote.coverUrl = u"https://cdn.example/b.jpg"_s;
    const QList<BookModel> shown {withCover, remote};
    EXPECT_TRUE(homeBookRows::isAlreadyShownWithCover(book(u" a "_s), shown));
    EXPECT_FALSE(homeBookRows::isAlreadyShownWithCover(book(u"b"_s), shown)) << "shown with a remote cover only";
    EXPECT_FALSE(homeBookRows::isAlreadyShownWithCover(book(u"new"_s), shown));
    EXPECT_TRUE(homeBookRows::isAlreadyShownWithCover(book(u""_s), shown));

    EXPECT_TRUE(homeBookRows::listsAreEqual(shown, shown));
    QList<BookModel> touched = shown;
    // The update time alone makes the lists differ, although ids, titles and covers are unchanged.
    touched[1].updatedAt = 3;
    EXPECT_FALSE(homeBookRows::listsAreEqual(shown, touched));
}

TEST(HomeBookRows, LogTextsAreShortened)
{
    // Up to 40 characters stay whole. A title of 41 is cut to 37 and an ellipsis, so the result is
    // 38 long.
    EXPECT_EQ(homeBookRows::shortTitleForLog(QString(41, u'қ')), QString(37, u'қ') + u"…"_s);
    EXPECT_EQ(homeBookRows::shortTitleForLog(QString(40, u'a')), QString(40, u'a'));
    EXPECT_EQ(homeBookRows::shortTitleForLog(u"  "_s), u"<untitled>"_s);
    EXPECT_EQ(homeBookRows::shortIdForLog(u" 1234567 "_s), u"1234567"_s);
    // Ids are trimmed and cut to eight characters, without an ellipsis.
    EXPECT_EQ(homeBookRows::shortIdForLog(u"123456789"_s), u"12345678"_s);
}

// A first start shows a shipped book only with a shipped cover, so every seed must bring its cover along.
TEST(HomeBookRows, EveryShippedSeedBookHasAShippedCover)
{
    for (const char *seed : {"assets/offline/home_preview.json", "assets/offline/home_snapshot.json",
             "assets/offline/bookshelf_snapshot.json"}) {
        SCOPED_TRACE(seed);
        QFile file(testPaths::source(QString::fromUtf8(seed)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::optional<ordered_json> document = json::parse(file.readAll().toStdString());
        ASSERT_TRUE(document && document->contains("books"));
        // An empty list would let the loop below pass without checking a single book.
        ASSERT_FALSE((*document)["books"].empty());
        for (const ordered_json &raw : (*document)["books"]) {
            const BookModel seedBook = BookModel::fromJson(raw);
            SCOPED_TRACE(seedBook.id.toStdString());
            QSet<QString> seen;
            // The file test answers no each time, so a cover passes only by being recognised as
            // shipped, as on a device that has stored nothing yet.
            EXPECT_TRUE(homeBookRows::coverIsPresentable(seedBook, seen, [](const QString &) { return false; }));
            // The thumbnail is preferred and the full cover is the fallback. The path is then
            // looked up in the source tree, because a well-formed path to an absent picture would
            // satisfy the prefix check.
            const QString cover = seedBook.thumbnailUrl.value_or(seedBook.coverUrl.value_or(QString()));
            EXPECT_TRUE(cover.startsWith(u"assets/offline/images/books/"_s));
            EXPECT_TRUE(QFile::exists(testPaths::source(cover)));
        }
    }
}

} // namespace
} // namespace home_book_rows_test
