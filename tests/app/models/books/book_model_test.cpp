/*
 * Checks BookModel in its two stored forms, JSON and database rows, and the values it derives from
 * its fields. JSON reading accepts many alternative keys but throws BookFormatError for typed
 * members of the wrong kind, while row reading falls back to defaults instead. fullBook feeds the
 * round trips in both forms, and bookFrom reads the short JSON cases with a fixed read time. Most
 * of the other tests are tables that run one rule over several inputs and name the failing row.
 */
#include "app/models/books/book_format_error.h"
#include "app/models/books/book_model.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Kept at global scope for argument-dependent lookup, so that a failed comparison prints the whole
// book as JSON.
void PrintTo(const BookModel &book, std::ostream *os)
{
    *os << json::compact(book.toJson());
}

namespace {

// Reading needs a time for an embedded category without a creation time; a constant keeps the
// result repeatable.
const QDateTime kReadTime = QDateTime::fromMSecsSinceEpoch(1'735'689'600'000, Qt::UTC);

BookModel bookFrom(const char *text)
{
    return BookModel::fromJson(ordered_json::parse(text), kReadTime);
}

// Texts without a zone are read as local time, so the expected value is computed in the zone of
// the machine that runs the test. A fixed number would hold in one zone alone.
qint64 localMillis(int year, int month, int day, int hour)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// Sets each field that the JSON form writes, with values already in the form that reading
// produces: absolute picture addresses, a normalised slug and an update time in milliseconds.
// Otherwise reading would change them and the round trips would fail. The category's own update
// time of 5 stays 5, because categories do not convert small numbers.
BookModel fullBook()
{
    return BookModel {
        .id = u"book-1"_s,
        .title = u"Абай жолы"_s,
        .categoryId = u"cat-7"_s,
        .category = BookCategory {.id = u"cat-7"_s,
            .name = u"Роман"_s,
            .createdAt = QDateTime::fromMSecsSinceEpoch(1'714'557'600'000, Qt::UTC),
            .updatedAt = 5},
        .slug = u"abai-joly"_s,
        .appDisplayName = u"Abai joly"_s,
        .thumbnailUrl = u"https://api.zelmora.kz/uploads/t.jpg"_s,
        .coverUrl = u"https://api.zelmora.kz/uploads/c.jpg"_s,
        .localCoverPath = u"/covers/book-1.jpg"_s,
        .fileUrl = u"/api/Books/book-1/download"_s,
        .localFilePath = u"/books/book-1/segments/book_segments.json"_s,
        .updatedAt = 1'714'557'600'000,
        .deleted = true,
        .isActive = false,
        .author = u"Мұхтар Әуезов"_s,
        .createdAt = u"2024-05-01T10:00:00Z"_s,
        .publishDate = u"2024-04-01"_s,
        .bookSegmentsPath = u"segments/book_segments.json"_s,
        .timelineJsonPath = u"audio/timeline.json"_s,
        .audioBookPath = u"audio/audio_book.mp3"_s,
        .imagePaths = {u"images/1.png"_s, u"images/2.png"_s},
        .downloadStatus = 2,
        .readingStatus = 1,
        .lastDownloadDate = u"2024-05-02T08:00:00Z"_s,
        .progressPercentage = 40,
        .lastReadDate = u"2024-05-03T08:00:00Z"_s,
        .description = u"Эпопея"_s,
        .isDownloaded = true,
        .readingProgress = 0.4,
    };
}

} // namespace

TEST(BookModelJson, WritesEveryFieldInOrderWithIntegersApartFromReals)
{
    // progressPercentage is written as 0 but readingProgress as 0.0. The difference matters, since
    // reading refuses a real number for progressPercentage.
    const BookModel minimal {.id = u"b"_s, .title = u"T"_s};
    EXPECT_EQ(json::compact(minimal.toJson()),
        R"({"id":"b","title":"T","categoryId":null,"category":null,"slug":null,"appDisplayName":null,)"
        R"("thumbnailUrl":null,"coverUrl":null,"localCoverPath":null,"fileUrl":null,"localFilePath":null,)"
        R"("updatedAt":0,"deleted":false,"isActive":true,"author":null,"createdAt":"","publishDate":null,)"
        R"("bookSegmentsPath":null,"timelineJsonPath":null,"audioBookPath":null,"imagePaths":[],)"
        R"("downloadStatus":0,"readingStatus":0,"lastDownloadDate":null,"progressPercentage":0,)"
        R"("lastReadDate":null,"description":null,"isDownloaded":false,"readingProgress":0.0})");
}

TEST(BookModelJson, ReadingWrittenJsonRestoresEveryField)
{
    const BookModel book = fullBook();
    EXPECT_EQ(BookModel::fromJson(book.toJson(), kReadTime), book);
}

TEST(BookModelJson, RoundTripExceptionsAreTheDocumentedOnes)
{
    // The update time is small enough to be taken as seconds and is multiplied by 1000, which the
    // read does not do for values already in milliseconds.
    BookModel book {.id = u"b"_s, .title = u"T"_s, .updatedAt = 1'700'000'000, .publishDate = u"2024-04-01"_s};
    const BookModel back = BookModel::fromJson(book.toJson(), kReadTime);
    EXPECT_EQ(back.author, u""_s); // absent author comes back empty
    EXPECT_EQ(back.createdAt, u"2024-04-01"_s); // empty creation time takes the publication date
    EXPECT_EQ(back.updatedAt, 1'700'000'000'000); // small update times are seconds
}

TEST(BookModelJson, MinimalObjectTakesDefaults)
{
    // The capitalised key "Id" is accepted, and a numeric identifier becomes text.
    const BookModel book = bookFrom(R"({"Id": 42, "title": "A"})");
    EXPECT_EQ(book.id, u"42"_s);
    EXPECT_EQ(book.author, u""_s);
    EXPECT_EQ(book.createdAt, u""_s);
    EXPECT_TRUE(book.isActive);
    EXPECT_FALSE(book.deleted);
    EXPECT_EQ(book.updatedAt, 0);
    EXPECT_TRUE(book.imagePaths.isEmpty());
    EXPECT_EQ(book.categoryId, std::nullopt);
    EXPECT_EQ(book.slug, std::nullopt);
}

TEST(BookModelJson, CategoryIdentifierComesFromTheFirstPresentKey)
{
    // A key that holds JSON null is skipped and the next one is tried. The text "null" or a blank
    // text counts as present, though: it ends the search without an identifier, and even the
    // embedded category is then not asked. The embedded identifier is trimmed and may be a number.
    const struct {
        const char *name;
        const char *json;
        std::optional<QString> categoryId;
    } rows[] = {
        {"nullTextStopsTheSearch", R"({"categoryId": "null", "category": {"id": "c1"}})", std::nullopt},
        {"embeddedWhenNoKey", R"({"category": {"id": " c1 "}})", u"c1"_s},
        {"embeddedPascalId", R"({"bookCategory": {"Id": 9}})", u"9"_s},
        {"numberAsText", R"({"book_category_id": 7})", u"7"_s},
        {"blankIsNone", R"({"CategoryId": "  "})", std::nullopt},
        {"jsonNullSkipped", R"({"categoryId": null, "category_id": "c2"})", u"c2"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(bookFrom(row.json).categoryId, row.categoryId);
    }
}

TEST(BookModelJson, EmbeddedCategoryIsReadAsACategory)
{
    // "category" is not an object here, so it is passed over and "bookCategory" is used.
    const BookModel book = bookFrom(R"({"id": "b", "bookCategory": {"id": "c", "name": "Ертегі"}, "category": 5})");
    ASSERT_TRUE(book.category.has_value());
    EXPECT_EQ(book.category->name, u"Ертегі"_s);
    // The read time given for the book is passed on to its category.
    EXPECT_EQ(book.category->createdAt, kReadTime);
}

TEST(BookModelJson, UpdateTimeTakesTheFirstConvertibleKey)
{
    // Small numbers are seconds and large ones milliseconds. A real number loses its fraction
    // before the conversion, so 1700000000.9 gives 1700000000000 and not 1700000000900. A value
    // that cannot be converted does not end the search: "soon" leads on to "version". The creation
    // and publication keys also serve when no update key is there, and with nothing usable the
    // result is 0.
    const struct {
        const char *name;
        const char *json;
        qint64 updatedAt;
    } rows[] = {
        {"seconds", R"({"updatedAt": 1700000000})", 1'700'000'000'000},
        {"milliseconds", R"({"updatedAt": 1700000000000})", 1'700'000'000'000},
        {"realSeconds", R"({"updatedAt": 1700000000.9})", 1'700'000'000'000},
        {"isoUtc", R"({"updatedAt": "2024-05-01T10:00:00Z"})", 1'714'557'600'000},
        {"isoOffset", R"({"updatedAt": "2024-05-01T15:00:00+05:00"})", 1'714'557'600'000},
        {"unreadableSkipped", R"({"updatedAt": "soon", "version": 1700000000000})", 1'700'000'000'000},
        {"creationTextSeconds", R"({"created_at": "1700000000"})", 1'700'000'000'000},
        {"publicationDate", R"({"publishedAt": "2024-05-01T10:00:00Z"})", 1'714'557'600'000},
        {"none", R"({"updatedAt": true})", 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(bookFrom(row.json).updatedAt, row.updatedAt);
    }
}

TEST(BookModelJson, CreationAndPublicationTextsAreKeptAsWritten)
{
    // The creation text stays "1700000000", although the same value converts to a time when it
    // serves as the update time. Outer spaces are removed from the publication date.
    const BookModel created = bookFrom(R"({"created_at": "1700000000", "publishDate": " 2024-04-01 "})");
    EXPECT_EQ(created.createdAt, u"1700000000"_s);
    EXPECT_EQ(created.publishDate, u"2024-04-01"_s);
    // A blank creation text counts as missing, so the publication date takes its place.
    const BookModel published = bookFrom(R"({"createdAt": "  ", "publication_date": "2024-04-02"})");
    EXPECT_EQ(published.createdAt, u"2024-04-02"_s);
}

TEST(BookModelJson, FlagsFollowTheirRules)
{
    // The two flags share the rules for integers and texts: 1 and "true" in any case mean true,
    // while 2 and "yes" mean false. They differ for other kinds, where a real number leaves
    // isActive true but deleted false, and when missing, which gives the same two values.
    // "isDeleted" is read when "deleted" is absent, so an explicit false there wins.
    const struct {
        const char *name;
        const char *json;
        bool isActive;
        bool deleted;
    } rows[] = {
        {"zero", R"({"isActive": 0, "deleted": 0})", false, false},
        {"one", R"({"isActive": 1, "deleted": 1})", true, true},
        {"yesIsNotTrue", R"({"isActive": "yes", "deleted": "yes"})", false, false},
        {"textTrue", R"({"isActive": "TRUE", "deleted": "True"})", true, true},
        {"realIsOtherKind", R"({"isActive": 2.0, "deleted": 1.0})", true, false},
        {"twoIsFalse", R"({"isActive": 2, "deleted": 2})", false, false},
        {"isDeletedFallback", R"({"isDeleted": "1"})", true, true},
        {"deletedWins", R"({"deleted": false, "isDeleted": true})", true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const BookModel book = bookFrom(row.json);
        EXPECT_EQ(book.isActive, row.isActive);
        EXPECT_EQ(book.deleted, row.deleted);
    }
}

TEST(BookModelJson, ImagePathsFromListOrJsonText)
{
    // A text is parsed as JSON, and if it does not hold a list of strings the paths are empty. A
    // real list is treated more strictly: a number inside it throws, as the next test shows.
    const struct {
        const char *name;
        const char *json;
        QStringList paths;
    } rows[] = {
        {"list", R"({"imagePaths": ["a.png", "b.png"]})", {u"a.png"_s, u"b.png"_s}},
        {"jsonText", R"({"imagePaths": "[\"a.png\"]"})", {u"a.png"_s}},
        {"textNotJson", R"({"imagePaths": "a.png"})", {}},
        {"textWithNumbers", R"({"imagePaths": "[1]"})", {}},
        {"otherKind", R"({"imagePaths": 3})", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(bookFrom(row.json).imagePaths, row.paths);
    }
}

TEST(BookModelJson, TypedMembersOfAnotherKindMakeTheRecordUnreadable)
{
    // Each of these members has one accepted kind, and near misses such as "3" for an integer, 2.0
    // for a whole percentage or 1 for a boolean are refused rather than converted.
    const char *refused[] = {
        R"({"title": 5})",
        R"({"author": true})",
        R"({"fileUrl": 3})",
        R"({"description": ["x"]})",
        R"({"imagePaths": ["a.png", 2]})",
        R"({"downloadStatus": "3"})",
        R"({"progressPercentage": 2.0})",
        R"({"isDownloaded": 1})",
        R"({"readingProgress": "0.5"})",
    };
    for (const char *json : refused) {
        SCOPED_TRACE(json);
        EXPECT_THROW(bookFrom(json), BookFormatError);
    }
    // The exception is an integer for readingProgress, which is widened to a real number.
    EXPECT_EQ(bookFrom(R"({"readingProgress": 1})").readingProgress, 1.0);
    // Null is not a wrong kind: it reads as an empty title instead of throwing.
    EXPECT_EQ(bookFrom(R"({"title": null, "author": null})").title, u""_s);
}

TEST(BookModelJson, AddressesAreCleanedAndMadeAbsolute)
{
    // A path starting with a slash gets the host in front, and a plain http address on that host
    // is raised to https.
    const BookModel book = bookFrom(R"({"image": "/uploads/t.jpg", "cover": "http://api.zelmora.kz/c.jpg"})");
    EXPECT_EQ(book.thumbnailUrl, u"https://api.zelmora.kz/uploads/t.jpg"_s);
    EXPECT_EQ(book.coverUrl, u"https://api.zelmora.kz/c.jpg"_s);
    // A blank address is skipped in favour of the next key, and a path without a leading slash
    // still gets exactly one. The text "null" means no address.
    const BookModel skipsBlank = bookFrom(R"({"thumbnailUrl": " ", "thumb_url": "uploads/x.jpg", "coverUrl": "null"})");
    EXPECT_EQ(skipsBlank.thumbnailUrl, u"https://api.zelmora.kz/uploads/x.jpg"_s);
    EXPECT_EQ(skipsBlank.coverUrl, std::nullopt);
}

TEST(BookModelJson, SlugFromSlugKeysElseDisplayName)
{
    // In the first row the "/books/" prefix and the query are cut, letters become lower case and
    // the underscore becomes a hyphen. In the second "&" turns into "and" and the non-ASCII "Ö" is
    // dropped, leaving "mir". A Cyrillic name leaves nothing, so there is no slug. The last row
    // has a slug key whose value cleans to nothing, and the display name is then not tried.
    const struct {
        const char *name;
        const char *json;
        std::optional<QString> slug;
    } rows[] = {
        {"bookPath", R"({"slug": "/books/Dala-Ani_2?x=1"})", u"dala-ani-2"_s},
        {"displayName", R"({"displayName": " Kitap & Ömir "})", u"kitap-and-mir"_s},
        {"cyrillicDisplayName", R"({"appDisplayName": "Абай жолы"})", std::nullopt},
        {"presentSlugKeyWins", R"({"route_key": "\"", "appDisplayName": "Abai"})", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(bookFrom(row.json).slug, row.slug);
    }
}

TEST(BookModelRow, WritesTheBooksColumnsInOrder)
{
    const ordered_json row = fullBook().toDbMap();
    // Collects the keys in stored order, so the comparison checks both the set of columns and
    // their sequence. The category, the slug and the display name are missing from it because they
    // exist in JSON alone.
    std::vector<std::string> columns;
    for (const auto &[column, value] : row.items())
        columns.push_back(column);
    EXPECT_EQ(columns,
        (std::vector<std::string> {"id", "title", "categoryId", "thumbnailUrl", "coverUrl", "localCoverPath", "fileUrl",
            "localFilePath", "updatedAt", "deleted", "isActive", "author", "createdAt", "publishDate",
            "bookSegmentsPath", "timelineJsonPath", "audioBookPath", "imagePaths", "downloadStatus", "readingStatus",
            "lastDownloadDate", "progressPercentage", "lastReadDate", "description", "isDownloaded",
            "readingProgress"}));
    EXPECT_EQ(row["deleted"], 1);
    EXPECT_EQ(row["isActive"], 0);
    EXPECT_EQ(row["isDownloaded"], 1);
    EXPECT_EQ(row["imagePaths"], R"(["images/1.png","images/2.png"])");
    const BookModel unread {.id = u"b"_s, .title = u"T"_s};
    // Zero progress must still be stored as a real number, not as an integer.
    EXPECT_TRUE(unread.toDbMap()["readingProgress"].is_number_float());
}

TEST(BookModelRow, ReadingTheRowRestoresAllButTheJsonOnlyFields)
{
    // Starts from the full book and clears the three fields that rows do not hold, so any other
    // difference is a loss in the row form.
    BookModel expected = fullBook();
    expected.slug.reset();
    expected.appDisplayName.reset();
    expected.category.reset();
    EXPECT_EQ(BookModel::fromDbMap(fullBook().toDbMap()), expected);
}

TEST(BookModelRow, LooselyStoredValuesFallBackToDefaults)
{
    // Rows are read leniently: a null title becomes empty and a numeric description becomes text.
    // A missing file address is taken from the segments path. The update time stays 1700, without
    // the conversion from seconds that JSON reading does. The flags differ in detail: null leaves
    // isActive true, the text "1" does not set deleted, and 1.0 does set isDownloaded.
    const BookModel book = BookModel::fromDbMap(ordered_json::parse(R"({
        "id": " b ", "title": null, "categoryId": "NULL", "thumbnailUrl": "/uploads/t.jpg",
        "fileUrl": null, "bookSegmentsPath": "segments/s.json", "updatedAt": "1700", "downloadStatus": "x",
        "isActive": null, "deleted": "1", "isDownloaded": 1.0, "readingProgress": "0.25",
        "imagePaths": "broken", "description": 12})"));
    EXPECT_EQ(book.id, u"b"_s);
    EXPECT_EQ(book.title, u""_s);
    EXPECT_EQ(book.categoryId, std::nullopt);
    EXPECT_EQ(book.thumbnailUrl, u"https://api.zelmora.kz/uploads/t.jpg"_s);
    EXPECT_EQ(book.fileUrl, u"segments/s.json"_s);
    EXPECT_EQ(book.updatedAt, 1700);
    EXPECT_EQ(book.downloadStatus, 0);
    EXPECT_TRUE(book.isActive);
    EXPECT_FALSE(book.deleted);
    EXPECT_TRUE(book.isDownloaded);
    EXPECT_EQ(book.readingProgress, 0.25);
    EXPECT_TRUE(book.imagePaths.isEmpty());
    EXPECT_EQ(book.description, u"12"_s);
    // A missing author stays absent here, while JSON reading turns it into an empty text.
    EXPECT_EQ(book.author, std::nullopt);
}

TEST(BookModel, CopyWithReplacesOnlyTheGivenFields)
{
    const BookModel book = fullBook();
    // Designated initialisers must follow the order in which the argument type declares its
    // members, and that order is not the one of BookModel. Passing false has to count as given, so
    // a flag can be cleared as well as set.
    const BookModel copy = book.copyWith({.isDownloaded = false, .localFilePath = u"/new"_s, .readingProgress = 0.9});
    BookModel expected = book;
    expected.isDownloaded = false;
    expected.localFilePath = u"/new"_s;
    expected.readingProgress = 0.9;
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(book.copyWith({}), book);
}

TEST(BookModel, CreatedDateFallsBackToPublicationThenUpdate)
{
    // The creation text is tried first, then the publication date, then the update time.
    // Unreadable text such as "soon" moves on just like an empty one. Texts that name no zone are
    // compared through localMillis, and a bare date means midnight local time.
    const struct {
        const char *name;
        QString createdAt;
        std::optional<QString> publishDate;
        qint64 millis;
    } rows[] = {
        {"createdUtc", u"2024-05-01T10:00:00Z"_s, std::nullopt, 1'714'557'600'000},
        {"createdLocal", u"2024-05-01 10:00:00"_s, std::nullopt, localMillis(2024, 5, 1, 10)},
        {"createdSeconds", u"1700000000"_s, std::nullopt, 1'700'000'000'000},
        {"published", u""_s, u"2024-05-01"_s, localMillis(2024, 5, 1, 0)},
        {"unreadableCreated", u"soon"_s, u"2024-05-01T10:00:00Z"_s, 1'714'557'600'000},
        {"neither", u""_s, std::nullopt, 99},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The update time of 99 is in each row, so a fallback taken too early shows up as 99.
        const BookModel book {
            .id = u"b"_s, .title = u"T"_s, .updatedAt = 99, .createdAt = row.createdAt, .publishDate = row.publishDate};
        EXPECT_EQ(book.createdDateMillis(), row.millis);
    }
}

TEST(BookModel, ValidThumbnailFallsBackToTheCover)
{
    // An empty thumbnail counts as missing. The cover was set directly and not read from JSON, so
    // its relative path becomes absolute in the getter itself.
    const BookModel withCover {.id = u"b"_s, .title = u"T"_s, .thumbnailUrl = u""_s, .coverUrl = u"/uploads/c.jpg"_s};
    EXPECT_EQ(withCover.getValidThumbnailUrl(), u"https://api.zelmora.kz/uploads/c.jpg"_s);
    const BookModel withNeither {.id = u"b"_s, .title = u"T"_s};
    // Without any picture the result is an empty text, so callers need not handle an absent value.
    EXPECT_EQ(withNeither.getValidThumbnailUrl(), u""_s);
}
