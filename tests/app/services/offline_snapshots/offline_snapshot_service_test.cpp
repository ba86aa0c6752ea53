/*
 * Checks the service's internal rules one at a time, reaching them through
 * OfflineSnapshotServiceTesting. The loading tests follow a snapshot from stored text or bundled
 * asset to a decoded document and use decodeCount to see when the cache was used. The parsing
 * tests feed damaged or mixed JSON to the list and date readers. The preview tests write cover
 * images as assets and check which books count as ready, how many are kept and how stored and
 * given copies are combined.
 */
#include "tests/app/services/offline_snapshots/offline_snapshot_test_harness.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Testing = OfflineSnapshotServiceTesting;
using Service = OfflineSnapshotService;

namespace {

// With neither a thumbnail nor a bundled image named after its identifier, such a book has no
// cover to offer.
BookModel coverBook(const QString &id, std::optional<QString> thumbnail = {}, const QString &createdAt = {})
{
    return BookModel {
        .id = id, .title = u"Кітап "_s + id, .thumbnailUrl = std::move(thumbnail), .createdAt = createdAt};
}

QStringList idsOf(const QList<BookModel> &books)
{
    QStringList ids;
    for (const BookModel &book : books)
        ids += book.id;
    return ids;
}

} // namespace

TEST(OfflineSnapshotLoading, BlankStoredTextFallsBackToTheAssetAndClearsTheCache)
{
    SnapshotHarness h;
    h.writeAsset(Service::kHomeSnapshotAsset, ordered_json {{"from", "asset"}});
    const QString stored = u"{\"from\":\"store\"}"_s;
    h.storeText(Service::kHomeSnapshotKey, stored);
    // Each call runs one complete load, so decodeCount can be compared between calls.
    auto load = [&](bool preferAsset) {
        return h.run(
            Testing::loadSnapshotMap(*h.service, Service::kHomeSnapshotAsset, Service::kHomeSnapshotKey, preferAsset));
    };
    EXPECT_EQ(load(false)->at("from"), "store");
    EXPECT_EQ(load(true)->at("from"), "asset"); // the flag puts the asset first
    const int decodesBefore = h.service->decodeCount();

    // Text made of whitespace counts as no stored text, although the key exists.
    h.storeText(Service::kHomeSnapshotKey, u" \n\t "_s);
    EXPECT_EQ(load(false)->at("from"), "asset");

    // The cache went with the blank text: the same stored text as before is decoded again.
    h.storeText(Service::kHomeSnapshotKey, stored);
    // The count is taken after the asset was loaded, so the next load must add exactly one decode.
    // A cache that had survived the blank text would add none.
    const int decodesAfterBlank = h.service->decodeCount();
    EXPECT_EQ(load(false)->at("from"), "store");
    EXPECT_EQ(h.service->decodeCount(), decodesAfterBlank + 1);
    EXPECT_GT(decodesAfterBlank, decodesBefore);
}

TEST(OfflineSnapshotLoading, AnUnchangedStoredTextIsDecodedOnceAndCopiesAreIndependent)
{
    const struct {
        const char *name;
        // The padding alone decides the size. The second row exceeds kForegroundDecodeLimit by
        // itself, so the whole text is over the limit too, and both ways of decoding must obey the
        // same cache rule.
        qsizetype padding;
    } rows[] = {{"short", 10}, {"decodedOnAWorker", Service::kForegroundDecodeLimit + 10}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SnapshotHarness h;
        const ordered_json document {{"schemaVersion", 1}, {"pad", std::string(size_t(row.padding), 'x')}};
        h.storeText(Service::kHomeSnapshotKey, QString::fromStdString(document.dump()));
        auto load = [&] {
            return h.run(
                Testing::loadSnapshotMap(*h.service, Service::kHomeSnapshotAsset, Service::kHomeSnapshotKey, false));
        };
        std::optional<ordered_json> first = load();
        std::optional<ordered_json> second = load();
        // Two loads, one decode: the second was answered from the cache.
        EXPECT_EQ(h.service->decodeCount(), 1);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(*first, document);
        EXPECT_EQ(*second, document);
        // Changing one returned document must not alter the cached one, otherwise the third load
        // would lack "pad" and carry "added".
        second->erase("pad");
        (*second)["added"] = true;
        EXPECT_EQ(load(), document);
    }
}

TEST(OfflineSnapshotLoading, ABrokenStoredTextAndAMissingAssetGiveNothing)
{
    SnapshotHarness h;
    // This is valid JSON but not an object, so it cannot serve as a snapshot. No asset was written
    // either, and the reader then gives empty lists instead of failing.
    h.storeText(Service::kBookshelfSnapshotKey, u"[1, 2]"_s);
    EXPECT_FALSE(h.run(
        Testing::loadSnapshotMap(*h.service, Service::kBookshelfSnapshotAsset, Service::kBookshelfSnapshotKey, false)));
    const BookshelfSnapshotData data = h.run(h.service->readBookshelfSnapshot());
    EXPECT_TRUE(data.books.isEmpty() && data.categories.isEmpty() && data.recommendedBookIds.isEmpty());
}

TEST(OfflineSnapshotParsing, ListsSkipWhatIsNotARecord)
{
    QStringList built;
    // The numbers and texts do not reach the builder. An exception from the builder drops just its
    // own entry, so "c" is still built after "bad".
    Testing::parseList(ordered_json::parse(R"([{"id": "a"}, 7, "text", {"id": "bad"}, {"id": "c"}])"),
        [&](const ordered_json &object) {
            if (object.at("id") == "bad")
                throw std::runtime_error("cannot be built");
            built += QString::fromStdString(object.at("id").get<std::string>());
        });
    EXPECT_EQ(built, (QStringList {u"a"_s, u"c"_s}));
    // An object in place of the list results in no builder call, which leaves the two entries from
    // before.
    Testing::parseList(ordered_json::object(), [&](const ordered_json &) { built += u"never"_s; });
    EXPECT_EQ(built.size(), 2);

    // Entries are trimmed before blanks and duplicates are dropped, the first occurrence keeps its
    // place, and the number 7 is read as text.
    EXPECT_EQ(Testing::parseStringList(ordered_json::parse(R"(["b", " a ", "b", "", 7])")),
        (QStringList {u"b"_s, u"a"_s, u"7"_s}));
    EXPECT_TRUE(Testing::parseStringList(ordered_json("b")).isEmpty());
}

TEST(OfflineSnapshotParsing, GeneratedAtIsATimeInUtcOrNone)
{
    // Five in the morning at +05:00 is midnight UTC on the same day, which is 1735689600000
    // milliseconds.
    EXPECT_EQ(Testing::parseGeneratedAt(ordered_json(" 2025-01-01T05:00:00+05:00 ")),
        QDateTime::fromMSecsSinceEpoch(1735689600000, Qt::UTC));
    // QDateTime equality compares the moment and ignores the time spec, so UTC needs a check of
    // its own.
    EXPECT_EQ(Testing::parseGeneratedAt(ordered_json(" 2025-01-01T05:00:00+05:00 "))->timeSpec(), Qt::UTC);
    for (const ordered_json &none : {ordered_json(), ordered_json("  "), ordered_json("yesterday")})
        EXPECT_FALSE(Testing::parseGeneratedAt(none)) << none.dump();
}

// A plain number can mean seconds or milliseconds, and its size decides. 10,000,000,000 is still
// multiplied by 1000, while 1,700,000,000,000 is taken as it is. Digits inside a text follow the
// same rule, and a value that gives no date becomes 0.
TEST(OfflineSnapshotParsing, SortDatesReadSecondsMillisecondsAndText)
{
    constexpr qint64 k2023 = 1700000000000; // 2023-11-14T22:13:20Z
    const struct {
        const char *name;
        ordered_json value;
        qint64 millis;
    } rows[] = {
        {"seconds", 1700000000, k2023},
        {"milliseconds", k2023, k2023},
        {"tenBillionIsStillSeconds", 10'000'000'000, 10'000'000'000'000},
        {"realTruncated", 1700000000.9, k2023},
        {"integerText", " 1700000000 ", k2023},
        {"isoText", "2023-11-14T22:13:20Z", k2023},
        {"isoWithOffset", "2023-11-15T03:13:20+05:00", k2023},
        {"blank", " ", 0},
        {"unparsable", "soon", 0},
        {"null", nullptr, 0},
    };
    for (const auto &row : rows)
        EXPECT_EQ(Testing::parseSortDate(row.value), row.millis) << row.name;
}

TEST(OfflineSnapshotPreviewBooks, AReadyBookHasACoverThatNeedsNoNetwork)
{
    SnapshotHarness h;
    h.writeAsset(u"assets/offline/images/books/w1.webp"_s, QByteArray("webp"));
    h.writeAsset(u"assets/offline/images/books/x.png"_s, QByteArray("png"));

    // The book names an image that does not exist, so the cover has to come from the bundled image
    // named after its identifier. Both cover fields then receive that path.
    const std::optional<BookModel> webp = Testing::normalizeBookForReadyPreview(
        *h.service, coverBook(u"w1"_s, u" assets/offline/images/books/missing.png "_s));
    ASSERT_TRUE(webp);
    EXPECT_EQ(webp->thumbnailUrl, u"assets/offline/images/books/w1.webp"_s);
    EXPECT_EQ(webp->coverUrl, u"assets/offline/images/books/w1.webp"_s);

    BookModel local = coverBook(u"l1"_s, u"https://cdn.example/l1.png"_s);
    // A local cover path is enough to be ready, so the book comes back unchanged, network
    // thumbnail included.
    local.localCoverPath = u"/covers/l1.png"_s;
    EXPECT_EQ(Testing::normalizeBookForReadyPreview(*h.service, local), local);

    EXPECT_FALSE(
        Testing::normalizeBookForReadyPreview(*h.service, coverBook(u"n1"_s, u"https://cdn.example/n1.png"_s)));

    // An identifier that is no book identifier is refused before any asset is looked for.
    const qsizetype probes = Testing::assetProbes(*h.service);
    EXPECT_FALSE(Testing::normalizeBookForReadyPreview(
        *h.service, coverBook(u"../x"_s, u"assets/offline/images/books/x.png"_s)));
    EXPECT_EQ(Testing::assetProbes(*h.service), probes);
}

TEST(OfflineSnapshotPreviewBooks, AtMostSixtyDistinctReadyBooksNewestFirst)
{
    SnapshotHarness h;
    QList<BookModel> given;
    for (int i = 0; i < 70; ++i) {
        const QString id = u"b%1"_s.arg(i, 2, 10, QChar(u'0'));
        h.writeAsset(u"assets/offline/images/books/"_s + id + u".png"_s, QByteArray("png"));
        // The remainder keeps the seconds valid: b60 to b69 share the dates of b00 to b09, and b59
        // alone holds the latest second.
        given += coverBook(id, {}, u"2024-01-01T00:00:%1Z"_s.arg(i % 60, 2, 10, QChar(u'0')));
    }
    given += coverBook(u"b05"_s); // a duplicate identifier
    given += coverBook(u"net"_s, u"https://cdn.example/net.png"_s);
    // There are 72 candidates. The repeated b05 and the network-only book drop out, leaving 70 to
    // be cut to 60.
    const QList<BookModel> books = h.run(Testing::prepareBooksForPreview(*h.service, {}, {}, given));
    EXPECT_EQ(books.size(), 60);
    const QStringList ids = idsOf(books);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 60);
    EXPECT_FALSE(ids.contains(u"net"_s));
    EXPECT_EQ(ids.front(), u"b59"_s); // newest first
}

TEST(OfflineSnapshotPreviewBooks, AStoredCopyLendsItsOfflineCoverAndFillsUp)
{
    SnapshotHarness h;
    h.writeAsset(u"assets/offline/images/books/s1.png"_s, QByteArray("png"));
    h.writeAsset(u"assets/offline/images/books/s2.png"_s, QByteArray("png"));
    const ordered_json stored = ordered_json::array({
        coverBook(u"s1"_s, u"assets/offline/images/books/s1.png"_s).toJson(),
        coverBook(u"s2"_s, u"assets/offline/images/books/s2.png"_s).toJson(),
        coverBook(u"net"_s, u"https://cdn.example/net.png"_s).toJson(),
    });
    // The given copy has a newer title but no cover. The result keeps that title, shows the
    // bundled cover of the stored copy, and is followed by the stored s2, which was not given at
    // all. The network-only book stays out.
    BookModel fresh = coverBook(u"s1"_s);
    fresh.title = u"Жаңа атау"_s;
    const QList<BookModel> books = h.run(Testing::prepareBooksForPreview(*h.service, {}, stored, {fresh}));
    ASSERT_EQ(idsOf(books), (QStringList {u"s1"_s, u"s2"_s}));
    EXPECT_EQ(books[0].title, u"Жаңа атау"_s);
    EXPECT_EQ(books[0].coverUrl, u"assets/offline/images/books/s1.png"_s);
}
