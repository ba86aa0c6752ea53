/*
 * Runs the songs service on catalogues built in memory, with a fake HTTP layer, and checks the
 * pages, facets, performers, connectivity results and playback addresses that come back. The
 * service tests build a SongsFixture, register server answers before the call that needs them, and
 * drive the returned coroutine to its end with f.run. Counters and the recorded request list on
 * the fixture then show how often the asset, the server and the resolver were used. The last test
 * needs no service: it parses the shipped gzip catalogue and compares it with the default
 * categories and the preferred facet labels.
 */
#include "app/services/songs/kazakh_songs_local_query.h"
#include "songs_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/qstring_printer.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using songs_fixture::songJson;
using songs_fixture::SongsFixture;

namespace kazakh_songs_catalogue_test {
namespace {

// Ten estrada songs of 2011..2020, ten kuis, and POP songs without a year.
ordered_json mixedCatalogue()
{
    // Other tests rely on these counts: 10 dated and 70 undated POP songs make 80 in that
    // category, and the 10 kuis bring the whole catalogue to 90.
    ordered_json songs = ordered_json::array();
    for (int i = 0; i < 10; ++i)
        songs.push_back(songJson(u"P%1"_s.arg(i), u"POP"_s, QString::number(2011 + i), u"Әнші %1"_s.arg(i)));
    for (int i = 0; i < 10; ++i)
        songs.push_back(songJson(u"K%1"_s.arg(i), u"KUI"_s, u"1900"_s, u"Күйші"_s));
    for (int i = 0; i < 70; ++i)
        songs.push_back(songJson(u"Q%1"_s.arg(i), u"POP"_s, {}, u"Белгісіз"_s));
    return songs;
}

TEST(KazakhSongsCatalogue, OfflineDefaultFilterListsEstradaHitsNewestFirst)
{
    SongsFixture f(mixedCatalogue());
    const PagedKazakhSongsResult page
        = f.run(f.service->getSongs(KazakhSongsFilter::defaultFilter(), std::nullopt));
    // 2015..2020 are estrada hits; the hit category never asks the server.
    ASSERT_EQ(page.items.size(), 6);
    // The year is 2011 + i, so P4 is 2015 and P9 is 2020: six songs, newest first. P0..P3 are
    // estrada too but too old to count as hits.
    EXPECT_EQ(page.items.first().id, u"P9"_s);
    EXPECT_EQ(page.items.last().id, u"P4"_s);
    EXPECT_TRUE(f.http.requests().empty());

    // A catalogue without a single hit must not give an empty first screen: the same default
    // filter then returns the lone kui.
    SongsFixture none(ordered_json::array({songJson(u"K1"_s, u"KUI"_s, u"1950"_s)}));
    EXPECT_EQ(none.run(none.service->getSongs(KazakhSongsFilter::defaultFilter(), std::nullopt)).items.size(), 1);
}

TEST(KazakhSongsCatalogue, ServerPagesAreTrustedOnlyWhenHonest)
{
    // Replies the service may or may not accept. A total of 80 means the reply was rejected and
    // the local POP songs were counted instead; 0 and 500 are totals taken from the server. An
    // empty list is believed only if its own count is 0 too, so zero items with a count of 9 falls
    // back.
    const struct {
        const char *name;
        FakeHttpAnswer answer;
        qint64 expectedTotal;
    } cases[] = {
        {"html page", FakeHttpAnswer::status(200, "<html>{}</html>", {{"Content-Type", "text/html"}}), 80},
        {"json as html", FakeHttpAnswer::status(200, "{\"items\":[],\"totalCount\":0}", {{"Content-Type", "text/html"}}), 80},
        {"honest empty", FakeHttpAnswer::json(R"({"items":[],"totalCount":0})"), 0},
        {"empty with a count", FakeHttpAnswer::json(R"({"items":[],"totalCount":9})"), 80},
        {"items not a list", FakeHttpAnswer::json(R"({"items":{}})"), 80},
        {"server page", FakeHttpAnswer::json(R"({"items":[{"id":"S"}],"totalCount":500})"), 500},
        {"server error", FakeHttpAnswer::status(503), 80},
    };
    for (const auto &[name, answer, expectedTotal] : cases) {
        SongsFixture f(mixedCatalogue());
        f.http.answer("GET", u"/api/songs"_s, answer);
        KazakhSongsFilter filter;
        // Lower case on purpose: the local fallback still has to match the POP songs, and the
        // query further down carries the value as it was given.
        filter.category = u"pop"_s;
        const PagedKazakhSongsResult page = f.run(f.service->getSongs(filter, u"kz"_s));
        EXPECT_EQ(page.totalCount, expectedTotal) << name;
        // One request even when the reply is rejected, so falling back does not include a retry.
        // The assertion also guards the front() call below.
        ASSERT_EQ(f.http.requests().size(), 1u) << name;
        const HttpRequest &request = f.http.requests().front();
        // The country was passed as "kz"; the header carries it in upper case.
        EXPECT_EQ(request.headers.value("X-Client-Country"), "KZ");
        EXPECT_TRUE(request.url.query().contains(u"category=pop"_s));
    }
}

TEST(KazakhSongsCatalogue, LocalPagesAreClamped)
{
    ordered_json songs = ordered_json::array();
    // 121 songs are two full pages of 60 plus one, which makes the last page easy to tell from the
    // others. The ids are padded to three digits, S000 to S120.
    for (int i = 0; i < 121; ++i)
        songs.push_back(songJson(u"S%1"_s.arg(i, 3, 10, QChar(u'0')), u"TER"_s, {}));
    SongsFixture f(songs);
    // A page beyond the end becomes the last one and a page below 1 becomes the first: 5 gives
    // page 3 with its single song, 0 gives page 1 with 60.
    const struct {
        int asked;
        qint64 page;
        qsizetype items;
    } cases[] = {{1, 1, 60}, {3, 3, 1}, {5, 3, 1}, {0, 1, 60}};
    for (const auto &[asked, page, items] : cases) {
        KazakhSongsFilter filter;
        filter.category = u"TER"_s;
        filter.page = asked;
        const PagedKazakhSongsResult result = f.run(f.service->getSongs(filter, std::nullopt));
        EXPECT_EQ(result.totalPages, 3);
        EXPECT_EQ(result.page, page) << asked;
        EXPECT_EQ(result.items.size(), items) << asked;
    }
    // With no match there is still one page, numbered 1, so callers never see page 1 of 0.
    KazakhSongsFilter nothing;
    nothing.category = u"TER"_s;
    nothing.search = u"жоқ"_s;
    const PagedKazakhSongsResult empty = f.run(f.service->getSongs(nothing, std::nullopt));
    EXPECT_EQ(empty.totalCount, 0);
    EXPECT_EQ(empty.page, 1);
    EXPECT_EQ(empty.totalPages, 1);
}

TEST(KazakhSongsCatalogue, SortsByTheAskedKey)
{
    ordered_json songs = ordered_json::array();
    songs.push_back(songJson(u"A"_s, u"DAS"_s, u"2019"_s, u"Бек"_s));
    songs.push_back(songJson(u"B"_s, u"DAS"_s, u"2021"_s, u"Әлия"_s));
    songs.push_back(songJson(u"C"_s, u"POP"_s, u"2019"_s, u"Бек"_s));
    // Only A and C get an index; B has none and comes last when sorting by index in descending
    // order.
    songs[0]["index"] = 2;
    songs[2]["index"] = 1;
    SongsFixture f(songs);
    // Runs one query with the given key and order and joins the resulting ids, so each expectation
    // below compares a whole ordering at once.
    const auto ids = [&](const QString &sortBy, const QString &order) {
        KazakhSongsFilter filter;
        filter.sortBy = sortBy;
        filter.sortOrder = order;
        QStringList out;
        for (const KazakhSongItem &song : f.run(f.service->getSongs(filter, std::nullopt)).items)
            out.append(song.id);
        return out.join(u',');
    };
    // The server fails for each of the queries below, so the order seen is the one made on the
    // device.
    f.http.answer("GET", u"/api/songs"_s, FakeHttpAnswer::status(500));
    // Same year: tier (C is estrada) then index, ascending whatever the order.
    EXPECT_EQ(ids(u"year"_s, u"desc"_s), u"B,C,A"_s);
    EXPECT_EQ(ids(u"year"_s, u"asc"_s), u"C,A,B"_s);
    EXPECT_EQ(ids(u"index"_s, u"desc"_s), u"A,C,B"_s);
    // Б comes before Ә here, which is code point order and not that of the Kazakh alphabet. A and
    // C share a performer and stay A, C, unlike the tie on year above.
    EXPECT_EQ(ids(u"performer"_s, u"asc"_s), u"A,C,B"_s);
}

TEST(KazakhSongsCatalogue, RestrictedSongsAreHiddenEverywhereForChina)
{
    ordered_json songs = ordered_json::array();
    songs.push_back(songJson(u"R"_s, u"POP"_s, u"2020"_s, u"Жасырын"_s));
    // Only the restricted song has a mood and a cover, so either of them showing up in a result
    // for China would reveal that it was counted.
    songs[0]["isRestrictedInChina"] = true;
    songs[0]["mood"] = "Ерекше";
    songs[0]["coverUrl"] = "https://c.test/r.jpg";
    songs.push_back(songJson(u"V"_s, u"POP"_s, u"2020"_s, u"Ашық"_s));
    SongsFixture f(songs);
    // Spaces and lower case must not defeat the restriction, hence the untidy country code.
    const std::optional<QString> china = u" cn "_s;
    EXPECT_EQ(f.run(f.service->getSongs(KazakhSongsFilter::defaultFilter(), china)).totalCount, 1);
    const QList<KazakhArtistSummary> artists = f.run(f.service->getTopArtists(china));
    ASSERT_EQ(artists.size(), 1);
    EXPECT_EQ(artists.first().name, u"Ашық"_s);
    EXPECT_EQ(f.run(f.service->getMoodFacets(china)).first().count, 0); // preferred labels only
    const QList<KazakhSongCategory> categories = f.run(f.service->getCategories(china));
    EXPECT_EQ(categories.first().tracksCount, 1);
    // The cover of a category is taken from its songs. With R hidden none is left for China, while
    // the KZ call below gets the one R carries.
    EXPECT_EQ(categories.first().coverUrl, QString());
    EXPECT_EQ(f.run(f.service->getCategories(u"KZ"_s)).first().coverUrl, u"https://c.test/r.jpg"_s);
}

TEST(KazakhSongsCatalogue, FacetsAndPerformers)
{
    ordered_json songs = ordered_json::array();
    // Performer i gets i % 3 + 1 songs, so the counts run from 1 to 3 and there are 101 names, one
    // more than the list of top performers holds.
    for (int i = 0; i < 101; ++i)
        for (int n = 0; n <= i % 3; ++n)
            songs.push_back(songJson(u"S%1_%2"_s.arg(i).arg(n), u"POP"_s, {}, u"Орындаушы %1"_s.arg(i)));
    songs.push_back(songJson(u"U"_s, u"POP"_s, u"1975"_s, u"БЕЛГІСІЗ ӘНШІ"_s));
    songs.push_back(songJson(u"Y"_s, u"POP"_s, u"2010 жыл"_s, {}));
    songs.push_back(songJson(u"Z"_s, u"POP"_s, u"1999"_s, {}));
    // Performer 0 has one song, so songs[0] is S0_0 and songs[1] is S1_0. The mood outside the
    // preferred labels is put first to show that catalogue order does not decide the facet order.
    songs[0]["mood"] = "Бөтен";
    songs[1]["mood"] = "Сағыныш / Мұңды сарын";
    SongsFixture f(songs);
    const QList<KazakhArtistSummary> artists = f.run(f.service->getTopArtists(std::nullopt));
    EXPECT_EQ(artists.size(), 100);
    EXPECT_EQ(artists.first().songCount, 3);
    // The category is trimmed and matched without regard to case, and so is the search text. It
    // matches part of a name: "Орындаушы 10" and "Орындаушы 100" give the 2.
    EXPECT_EQ(f.run(f.service->getTopArtists(std::nullopt, u" pop "_s, u"ОРЫНДАУШЫ 10"_s)).size(), 2);

    // Songs without a year add no option. The three others sort by the year found in the text,
    // newest first, while the label keeps the raw text and appends its suffix, hence the doubled
    // wording for 2010.
    const QList<KazakhSongsFacetOption> years = f.run(f.service->getYearFacets(std::nullopt));
    ASSERT_EQ(years.size(), 3);
    EXPECT_EQ(years[0].label, u"2010 жыл ж."_s);
    EXPECT_EQ(years[2].label, u"1975 ж."_s);
    const QList<KazakhSongsFacetOption> moods = f.run(f.service->getMoodFacets(std::nullopt));
    // Once some song has a mood, only moods in use are listed. The zero-count preferred labels
    // appear just when no visible song has one.
    ASSERT_EQ(moods.size(), 2);
    EXPECT_EQ(moods[0].value, u"Сағыныш / Мұңды сарын"_s); // preferred first
    EXPECT_EQ(f.run(f.service->getEraFacets(std::nullopt)).size(), 5); // no era: the preferred labels
}

TEST(KazakhSongsCatalogue, ProbeAsksTheServerThenTheResolver)
{
    // An answer such as 404 or 401 proves the network works, so no lookup follows. A 503 or a
    // network error leaves it open and one lookup decides; an empty address counts as unresolved,
    // the same as no address.
    const struct {
        const char *name;
        FakeHttpAnswer answer;
        std::optional<QString> address;
        bool online;
        int lookups;
    } cases[] = {
        {"404", FakeHttpAnswer::status(404), std::nullopt, true, 0},
        {"401", FakeHttpAnswer::status(401), std::nullopt, true, 0},
        {"503 resolved", FakeHttpAnswer::status(503), u"10.0.0.1"_s, true, 1},
        {"503 unresolved", FakeHttpAnswer::status(503), std::nullopt, false, 1},
        {"network", FakeHttpAnswer::error(HttpError::Kind::Network), u""_s, false, 1},
    };
    for (const auto &[name, answer, address, online, lookups] : cases) {
        SongsFixture f;
        f.hostAddress = address;
        f.http.answer("GET", u"/api/songs/categories"_s, answer);
        EXPECT_EQ(f.run(f.service->checkInternetAvailable()), online) << name;
        EXPECT_EQ(f.lookups, lookups) << name;
        // The probe sends no headers at all, neither country nor authorization.
        EXPECT_TRUE(f.http.requests().front().headers.isEmpty()) << name;
    }
}

TEST(KazakhSongsCatalogue, TwoLoadsParseOnceAndADamagedAssetIsNotRetried)
{
    SongsFixture f(mixedCatalogue());
    // QCoro tasks start running when they are created, so the second load begins before the first
    // has been waited for. Both have to share one read of the asset.
    QCoro::Task<> first = f.catalogue.ensureLoaded();
    QCoro::Task<> second = f.catalogue.ensureLoaded();
    f.run(std::move(first));
    f.run(std::move(second));
    EXPECT_EQ(f.assetReads, 1);
    EXPECT_EQ(f.catalogue.songs().size(), 90);

    SongsFixture damaged;
    // The asset is set after construction, which works because it is read on first use. Data that
    // cannot be unpacked yields the default categories, and the failure is remembered: the second
    // load does not read again.
    damaged.asset = "not gzip";
    EXPECT_EQ(damaged.run(damaged.service->getCategories(std::nullopt)), KazakhSongCategory::defaults());
    damaged.run(damaged.service->ensureCatalogLoaded());
    EXPECT_EQ(damaged.assetReads, 1);

    SongsFixture notObject;
    // This one unpacks and is valid JSON, but its root is a list where an object is needed. Unlike
    // the damaged asset it is read again on each load, and the catalogue stays unloaded.
    notObject.asset = gzipCompress("[1,2]");
    notObject.run(notObject.service->ensureCatalogLoaded());
    notObject.run(notObject.service->ensureCatalogLoaded());
    EXPECT_EQ(notObject.assetReads, 2);
    EXPECT_FALSE(notObject.catalogue.isLoaded());
}

TEST(KazakhSongsCatalogue, PlaybackComesFromTheServerOrTheSongsOwnAddresses)
{
    // The slash in the id has to be percent-encoded in the request path; otherwise it would split
    // the id into two path segments and miss the registered answer.
    ordered_json songs = ordered_json::array({songJson(u"a/b"_s, u"POP"_s, {})});
    SongsFixture f(songs);
    KazakhSongItem song;
    song.id = u"a/b"_s;
    song.audioUrl = u"https://cdn.test/a.mp3"_s;
    song.vodPlayUrl = u"http://vod.test/a.m3u8"_s;
    // The token is trimmed before it goes into the Authorization header.
    f.token = u" jwt "_s;
    f.http.answer("GET", u"https://api.zelmora.kz/api/songs/a%2Fb/play"_s,
        FakeHttpAnswer::json(R"({"playUrl":"https://s.test/p.mp3","fallbackUrl":"file:///etc/passwd"})"));
    const KazakhSongPlaybackInfo served = f.run(f.service->resolvePlayback(song, std::nullopt));
    EXPECT_EQ(served.playUrl, u"https://s.test/p.mp3"_s);
    // The reply's fallback is a file address, which is dropped without affecting the playUrl
    // beside it.
    EXPECT_FALSE(served.fallbackUrl);
    EXPECT_EQ(f.http.requests().front().headers.value("Authorization"), "Bearer jwt");

    // An empty playUrl counts as no answer, so the song's own addresses are used: vodPlayUrl
    // first, with audioUrl as the fallback.
    f.http.answer("GET", u"https://api.zelmora.kz/api/songs/a%2Fb/play"_s, FakeHttpAnswer::json(R"({"playUrl":""})"));
    const KazakhSongPlaybackInfo own = f.run(f.service->resolvePlayback(song, std::nullopt));
    EXPECT_FALSE(own.isLocal);
    EXPECT_EQ(own.playUrl, u"https://vod.test/a.m3u8"_s); // plain http made https by the sanitiser
    EXPECT_EQ(own.fallbackUrl, u"https://cdn.test/a.mp3"_s);
}

} // namespace
} // namespace kazakh_songs_catalogue_test

namespace kazakh_songs_catalogue_test {
namespace {

// The catalogue shipped with the program lists songs in every category and under every preferred facet value,
// so each tab and selector has something to show with no server.
TEST(KazakhSongsCatalogue, TheShippedCatalogueFillsEveryCategoryAndFacet)
{
    QFile file(testPaths::source(u"assets/sounds/kazakh_songs_catalog.json.gz"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<KazakhSongCatalogue::Contents> contents = KazakhSongCatalogue::parse(file.readAll());
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->categories.size(), 11);
    // The values of all four facets go into one set, so the label check at the end shows that a
    // label occurs in some facet field, not that it occurs in its own.
    QSet<QString> codes, values;
    bool estradaHit = false;
    for (const KazakhSongItem &song : contents->songs) {
        codes.insert(song.categoryCode);
        values += QSet<QString> {song.genre, song.style, song.mood, song.era};
        // Tier 0 is the estrada hit tier; one such song is enough for the default filter to have a
        // hit to list.
        estradaHit = estradaHit || song.guestRecommendationPriorityTier() == 0;
        // The shipped entries carry neither lyrics nor an audio address.
        EXPECT_FALSE(song.lyrics) << song.id.toStdString();
        EXPECT_TRUE(song.audioUrl.isEmpty()) << song.id.toStdString();
    }
    EXPECT_TRUE(estradaHit);
    for (const KazakhSongCategory &category : KazakhSongCategory::defaults())
        EXPECT_TRUE(codes.contains(category.categoryCode)) << category.categoryCode.toStdString();
    for (const QStringList *labels : {&songQuery::preferredGenres(), &songQuery::preferredStyles(),
             &songQuery::preferredMoods(), &songQuery::preferredEras()})
        for (const QString &label : *labels)
            EXPECT_TRUE(values.contains(label)) << label.toStdString();
}

} // namespace
} // namespace kazakh_songs_catalogue_test
