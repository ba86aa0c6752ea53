#include "app/models/songs/cached_kazakh_song_entry.h"
#include "app/models/songs/kazakh_song_category.h"
#include "app/models/songs/kazakh_song_item.h"
#include "app/models/songs/kazakh_song_playback_info.h"
#include "app/models/songs/kazakh_song_recommendation.h"
#include "app/models/songs/kazakh_songs_filter.h"
#include "app/models/songs/paged_kazakh_songs_result.h"
#include "tests/support/qstring_printer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kazakh_song_models_test {
namespace {

KazakhSongItem song(const char *text)
{
    return KazakhSongItem::fromJson(ordered_json::parse(text));
}

TEST(KazakhSongItem, AnEmptyMapIsTheEmptySong)
{
    const KazakhSongItem empty = song("{}");
    EXPECT_EQ(empty, KazakhSongItem {});
    EXPECT_EQ(empty.bitrateKbps, 320);
    EXPECT_EQ(empty.sampleRateHz, 44100);
    EXPECT_EQ(empty.format, u"mp3"_s);
    EXPECT_TRUE(empty.offlineDownloadAllowed);
    EXPECT_EQ(empty.formattedDuration(), u"03:30"_s);
    EXPECT_EQ(empty.primaryStreamUrl(), QString());
    EXPECT_FALSE(empty.fallbackStreamUrl());
}

TEST(KazakhSongItem, ReadersAreLenient)
{
    EXPECT_EQ(song(R"({"index":"7"})").index, 7);
    EXPECT_EQ(song(R"({"index":7.9})").index, 7);
    EXPECT_EQ(song(R"({"index":-7.9})").index, -7);
    EXPECT_EQ(song(R"({"index":"7.9"})").index, 0);
    EXPECT_EQ(song(R"({"durationSec":" 185.5 "})").durationSec, 185.5);
    EXPECT_EQ(song(R"({"sampleRateHz":"fast"})").sampleRateHz, 44100);
    EXPECT_EQ(song(R"({"year":1975})").year, u"1975"_s);
    EXPECT_EQ(song(R"({"format":"  "})").format, u"mp3"_s);
    EXPECT_EQ(song(R"({"vodPlayUrl":"  "})").vodPlayUrl, std::nullopt);
}

TEST(KazakhSongItem, TheAliasIsReadOnlyForAnAbsentOrNullKey)
{
    EXPECT_EQ(song(R"({"title":"","тақырыбы_title":"Ән"})").title, QString());
    EXPECT_EQ(song(R"({"title":null,"тақырыбы_title":"Елім-ай"})").title, u"Елім-ай"_s);
    EXPECT_EQ(song(R"({"тақырыбы_title":" Елім-ай "})").title, u"Елім-ай"_s);
    EXPECT_EQ(song(R"({"санат_коды_category_code":"KUI"})").categoryCode, u"KUI"_s);
}

TEST(KazakhSongItem, FlagsTakeOnlyJsonBooleans)
{
    EXPECT_TRUE(song(R"({"hasLyrics":false,"lyrics":"Сөзі"})").hasLyrics);
    EXPECT_FALSE(song(R"({"hasLyrics":"true"})").hasLyrics);
    EXPECT_FALSE(song(R"({"isRestrictedInChina":1})").isRestrictedInChina);
    EXPECT_TRUE(song(R"({"қытайда_шектелген_is_restricted_in_china":true})").isRestrictedInChina);
    EXPECT_TRUE(song(R"({"offlineDownloadAllowed":"false"})").offlineDownloadAllowed);
    EXPECT_FALSE(song(R"({"offlineDownloadAllowed":false})").offlineDownloadAllowed);
}

TEST(KazakhSongItem, StreamAddressesAndDuration)
{
    const KazakhSongItem same = song(R"({"vodPlayUrl":" https://a.test/s.mp3 ","audioUrl":"https://a.test/s.mp3"})");
    EXPECT_EQ(same.primaryStreamUrl(), u"https://a.test/s.mp3"_s);
    EXPECT_FALSE(same.fallbackStreamUrl());
    const KazakhSongItem two = song(R"({"vodPlayUrl":"https://v.test/a","audioUrl":"https://a.test/b"})");
    EXPECT_EQ(two.primaryStreamUrl(), u"https://v.test/a"_s);
    EXPECT_EQ(two.fallbackStreamUrl(), u"https://a.test/b"_s);

    const struct {
        double seconds;
        const char16_t *text;
    } durations[] = {{0.4, u"03:30"}, {0.5, u"00:01"}, {65.4, u"01:05"}, {3725, u"62:05"}, {59.5, u"01:00"}};
    for (const auto &[seconds, text] : durations) {
        KazakhSongItem timed;
        timed.durationSec = seconds;
        EXPECT_EQ(timed.formattedDuration(), QString::fromUtf16(text)) << seconds;
    }
}

TEST(KazakhSongItem, NumericYearNeedsAWholeWord)
{
    const struct {
        const char16_t *year;
        std::optional<int> parsed;
    } cases[] = {{u"1965 жыл", 1965}, {u"2010–2019", 2010}, {u"19650", std::nullopt}, {u"1899", std::nullopt},
        {u"шамамен 2099", 2099}, {u"", std::nullopt}};
    for (const auto &[year, parsed] : cases) {
        KazakhSongItem dated;
        dated.year = QString::fromUtf16(year);
        EXPECT_EQ(dated.parsedNumericYear(), parsed) << dated.year.toStdString();
    }
}

TEST(KazakhSongItem, ClassificationIsDerivedWhenNotStored)
{
    KazakhSongItem kui;
    kui.categoryCode = u" kui "_s;
    EXPECT_EQ(kui.effectiveSongType(), u"Аспаптық күй"_s);
    EXPECT_EQ(kui.effectiveInstrument(), u"Домбыра"_s);
    EXPECT_EQ(kui.effectiveAccompaniment(), u"Жеке аспаптық (Соло)"_s);
    kui.composer = u"Құрманғазы"_s;
    EXPECT_EQ(kui.effectiveTraditionalSchool(), u"Батыс Қазақстан күй-жыр мектебі (Төкпе)"_s);

    KazakhSongItem urban;
    urban.style = u"Урбан / Заманауи бит"_s;
    EXPECT_EQ(urban.effectiveRhythm(), u"Урбан грув / Речитатив бит"_s);
    urban.style = u"Би / Той ырғағы"_s;
    EXPECT_EQ(urban.effectiveRhythm(), u"Би ырғақты / Жылдам"_s);
    urban.rhythm = u" Өз ырғағы "_s;
    EXPECT_EQ(urban.effectiveRhythm(), u"Өз ырғағы"_s);

    KazakhSongItem plain;
    plain.genre = u"Ән"_s;
    EXPECT_EQ(plain.effectiveSongType(), u"Ән"_s);
    EXPECT_EQ(plain.effectiveTraditionalSchool(), QString());
    EXPECT_EQ(KazakhSongItem {}.effectiveSongType(), u"Қазақ әні"_s);

    const ordered_json stored = kui.toJson();
    EXPECT_EQ(stored["songType"], "Аспаптық күй");
    EXPECT_EQ(stored["vodPlayUrl"], nullptr);
    EXPECT_EQ(KazakhSongItem::fromJson(stored).songType, u"Аспаптық күй"_s);
    EXPECT_EQ(stored.begin().key(), "id");
    EXPECT_EQ((--stored.end()).key(), "traditionalSchool");
}

TEST(KazakhSongItem, HitsAndTiers)
{
    const struct {
        const char *json;
        bool hit;
        int tier;
    } cases[] = {
        {R"({"categoryCode":"POP","year":"2016"})", true, 0},
        {R"({"categoryCode":"KUI","year":"2016"})", false, 3},
        {R"({"categoryCode":"KUI","year":"2016","era":"Хит"})", true, 2},
        {R"({"categoryCode":"KUI","year":"2021"})", true, 2},
        {R"({"categoryCode":"POP","year":"2001"})", false, 1},
        {R"({"categoryCode":"RAP","year":"2015"})", true, 2},
        {R"({"genre":"Поп","title":"Хит әні"})", true, 0},
    };
    for (const auto &[json, hit, tier] : cases) {
        const KazakhSongItem item = song(json);
        EXPECT_EQ(item.isHitSong(), hit) << json;
        EXPECT_EQ(item.guestRecommendationPriorityTier(), tier) << json;
    }
}

TEST(KazakhSongItem, CountryAndCopy)
{
    const KazakhSongItem restricted = song(R"({"isRestrictedInChina":true,"lyrics":"ескі"})");
    EXPECT_FALSE(restricted.shouldAppearForCountry(u" cn "_s));
    EXPECT_TRUE(restricted.shouldAppearForCountry(u"KZ"_s));
    EXPECT_TRUE(restricted.shouldAppearForCountry(std::nullopt));
    KazakhSongItem bare;
    EXPECT_TRUE(bare.copyWith().hasLyrics);
    EXPECT_EQ(restricted.copyWith().lyrics, u"ескі"_s);
    EXPECT_EQ(restricted.copyWith(u"жаңа"_s).lyrics, u"жаңа"_s);
}

TEST(KazakhSongsFilter, CopyWithTellsClearedFromNotGiven)
{
    const KazakhSongsFilter base = KazakhSongsFilter::defaultFilter();
    KazakhSongsFilter::Changes clear;
    clear.category = std::optional<QString> {};
    clear.page = std::nullopt;
    const KazakhSongsFilter cleared = base.copyWith(clear);
    EXPECT_FALSE(cleared.category);
    EXPECT_EQ(cleared.page, 1);
    KazakhSongsFilter::Changes search;
    search.search = std::optional<QString> {u"ел"_s};
    search.page = 4;
    const KazakhSongsFilter searched = base.copyWith(search);
    EXPECT_EQ(searched.category, u"HIT"_s);
    EXPECT_EQ(searched.search, u"ел"_s);
    EXPECT_EQ(searched.page, 4);
    EXPECT_EQ(searched.pageSize, 60);
}

TEST(KazakhSongsFilter, QueryAndActiveFilters)
{
    const QList<QPair<QString, QString>> expected {{u"page"_s, u"1"_s}, {u"pageSize"_s, u"60"_s},
        {u"sortBy"_s, u"year"_s}, {u"sortOrder"_s, u"desc"_s}, {u"category"_s, u"HIT"_s}};
    EXPECT_EQ(KazakhSongsFilter::defaultFilter().toQueryParameters(), expected);
    KazakhSongsFilter blanks;
    blanks.search = u"  "_s;
    blanks.mood = u" Мұңды "_s;
    EXPECT_EQ(blanks.toQueryParameters().last(), (QPair<QString, QString>(u"mood"_s, u"Мұңды"_s)));
    EXPECT_TRUE(blanks.hasActiveFilters());
    blanks.mood = u" "_s;
    EXPECT_FALSE(blanks.hasActiveFilters());
    EXPECT_TRUE(KazakhSongsFilter::offlineFilter().hasActiveFilters());
}

TEST(PagedKazakhSongsResult, PagesFallBackToComputedValues)
{
    const PagedKazakhSongsResult empty
        = PagedKazakhSongsResult::fromJson(ordered_json::parse(R"({"items":[],"totalCount":0})"));
    EXPECT_EQ(empty.totalPages, 0);
    const PagedKazakhSongsResult three
        = PagedKazakhSongsResult::fromJson(ordered_json::parse(R"({"items":[{"id":"a"},{"id":"b"},7,{"id":"c"}]})"));
    EXPECT_EQ(three.totalCount, 3);
    EXPECT_EQ(three.page, 1);
    EXPECT_EQ(three.totalPages, 1);
    EXPECT_EQ(three.items.size(), 3);
    EXPECT_EQ(
        PagedKazakhSongsResult::fromJson(ordered_json::parse(R"({"totalCount":"81","pageSize":0})")).totalPages, 1);
    // The largest count there is rounds up without wrapping round.
    EXPECT_EQ(
        PagedKazakhSongsResult::fromJson(ordered_json::parse(R"({"totalCount":"9223372036854775807","pageSize":"7"})"))
            .totalPages,
        1317624576693539401);
    EXPECT_THROW(
        PagedKazakhSongsResult::fromJson(ordered_json::parse(R"({"items":{}})")), PagedKazakhSongsResult::FormatError);
}

TEST(SongRecords, CategoryPlaybackEntryAndReplyReaders)
{
    const KazakhSongCategory category
        = KazakhSongCategory::fromJson(ordered_json::parse(R"({"category_code":"KUI","tracks_count":"12"})"));
    EXPECT_EQ(category.order, 1);
    EXPECT_EQ(category.categoryCode, u"KUI"_s);
    EXPECT_EQ(category.tracksCount, 12);
    EXPECT_EQ(KazakhSongCategory::defaults().size(), 11);
    qint64 total = 0;
    for (const KazakhSongCategory &each : KazakhSongCategory::defaults())
        total += each.tracksCount;
    EXPECT_EQ(total, 4932);

    const KazakhSongPlaybackInfo info
        = KazakhSongPlaybackInfo::fromJson(ordered_json::parse(R"({"audioUrl":"https://a.test/x","fallbackUrl":" "})"));
    EXPECT_EQ(info.playUrl, u"https://a.test/x"_s);
    EXPECT_FALSE(info.fallbackUrl);

    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());
    const CachedKazakhSongEntry broken
        = CachedKazakhSongEntry::fromJson(ordered_json::parse(R"({"song":"x","cachedAt":"soon"})"), now);
    EXPECT_EQ(broken.song.id, QString());
    EXPECT_EQ(broken.cachedAt, now);
    EXPECT_EQ(broken.fullListenCount, 1);
    CachedKazakhSongEntry entry;
    entry.song.id = u"A1"_s;
    entry.cachedAt = now;
    entry.localFilePath = u"/x/zelmora_song_A1"_s;
    const CachedKazakhSongEntry back = CachedKazakhSongEntry::fromJson(entry.toJson(), QDateTime());
    EXPECT_EQ(back.cachedAt, now);
    EXPECT_EQ(back.song.id, u"A1"_s);
    EXPECT_TRUE(entry.toJson()["cachedAt"].get<std::string>().ends_with("Z"));

    const KazakhSongRecommendationResult reply = KazakhSongRecommendationResult::fromJson(ordered_json::parse(
        R"({"Queue":[{"id":"flat","score":"2.5","matchReasons":[" a ","",3]},{"Song":{"id":"nested"}},1],"cooldownHours":"6"})"));
    ASSERT_EQ(reply.queue.size(), 2);
    EXPECT_EQ(reply.queue[0].song.id, u"flat"_s);
    EXPECT_EQ(reply.queue[0].score, 2.5);
    EXPECT_EQ(reply.queue[0].matchReasons, (QStringList {u"a"_s, u"3"_s}));
    EXPECT_EQ(reply.queue[1].song.id, u"nested"_s);
    ASSERT_TRUE(reply.nextSong);
    EXPECT_EQ(reply.nextSong->song.id, u"flat"_s);
    EXPECT_EQ(reply.cooldownHours, 6);
}

} // namespace
} // namespace kazakh_song_models_test
