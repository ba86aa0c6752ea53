/*
 * Checks the listening history and the recommendations drawn from it. Plays, skips and completions
 * are recorded under trimmed, upper-case ids and kept in three preference keys, which a new
 * service reads back. recommendSongs leaves out songs still in cooldown, then ranks the rest by
 * score or takes the server's reply. Its arguments are the candidates, country, current song, an
 * offline-only flag and the preferred category. History has to be recorded, or the keys written,
 * before the call that depends on it.
 */
#include "songs_fixture.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using songs_fixture::songJson;
using songs_fixture::SongsFixture;

namespace kazakh_songs_recommendations_test {
namespace {

KazakhSongItem songOf(const ordered_json &json)
{
    return KazakhSongItem::fromJson(json);
}

// Keeps the order of the queue, so comparing the result checks the ranking as well as the
// selection.
QStringList idsOf(const KazakhSongRecommendationResult &result)
{
    QStringList ids;
    for (const RecommendedKazakhSongItem &item : result.queue)
        ids.append(item.song.id);
    return ids;
}

TEST(KazakhSongsHistory, ListsRollOverAndMoveBetweenEachOther)
{
    SongsFixture f;
    // One skip more than the list holds. The newest goes to the front, so S30 is first and S0, the
    // oldest, falls off the end.
    for (int i = 0; i < 31; ++i)
        f.run(f.service->recordSongSkipped(songOf(songJson(u"s%1"_s.arg(i), u"POP"_s, {})), 10, 5));
    EXPECT_EQ(f.service->skippedSongIds().size(), 30);
    EXPECT_EQ(f.service->skippedSongIds().first(), u"S30"_s);
    EXPECT_FALSE(f.service->skippedSongIds().contains(u"S0"_s));

    // A song is in one list at a time: completing S30 takes it out of the skipped list, and
    // skipping it again below takes it back. The padded " s30 " has to resolve to the same entry.
    f.run(f.service->recordSongCompleted(songOf(songJson(u"s30"_s, u"POP"_s, {})), 200));
    EXPECT_EQ(f.service->completedSongIds(), QStringList {u"S30"_s});
    EXPECT_FALSE(f.service->skippedSongIds().contains(u"S30"_s));
    f.run(f.service->recordSongSkipped(songOf(songJson(u" s30 "_s, u"POP"_s, {})), 10, 5));
    EXPECT_TRUE(f.service->completedSongIds().isEmpty());
    EXPECT_EQ(f.service->skippedSongIds().first(), u"S30"_s);

    // An id that is blank after trimming must not leave a stamp under an empty key.
    f.run(f.service->recordSongPlayed(songOf(songJson(u"  "_s, u"POP"_s, {}))));
    EXPECT_FALSE(f.service->playedAtBySongId().contains(QString()));

    // A new service reads the three keys back.
    std::unique_ptr<KazakhSongsService> next = f.makeService();
    f.run(next->ensureRecommendationStateLoaded());
    EXPECT_EQ(next->skippedSongIds(), f.service->skippedSongIds());
    // Skips stamp the time as well, and the stamps are not cut to 30 like the lists: S0 to S30
    // make 31.
    EXPECT_EQ(next->playedAtBySongId().size(), 31);
}

TEST(KazakhSongsHistory, SkipAndCompletionAreReportedToBothEndpoints)
{
    SongsFixture f;
    int general = 0;
    // The fixture's own service goes first, since the one built below uses the same preferences
    // and catalogue but has its own report callbacks.
    f.service.reset();
    KazakhSongsService::Context context {f.http, f.api, f.clock, f.preferences, {}, f.catalogue, f.songsFolder(), {},
        {[&](RecommendedSong) -> QCoro::Task<> {
             ++general;
             co_return;
         },
            [&](RecommendedSong song, qint64 percent, qint64) -> QCoro::Task<> {
                general += song.id == u"A"_s && percent == 40 ? 10 : 1000;
                co_return;
            },
            {}}};
    KazakhSongsService service(std::move(context));
    f.run(service.recordSongPlayed(songOf(songJson(u"A"_s, u"POP"_s, {}))));
    f.run(service.recordSongSkipped(songOf(songJson(u"A"_s, u"POP"_s, {})), 40, 12));
    // Lets work still queued on the event loop finish before the reports are counted.
    runPendingEvents();
    EXPECT_EQ(general, 11);
    const std::vector<HttpRequest> posts = f.http.requests("POST", KazakhSongsService::kEventsPath);
    // Only the skip reaches the events endpoint; the play before it goes to the callback alone.
    // The body is compared as text, so the order of its keys matters too.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts.front().body,
        R"({"songId":"A","eventType":"skip","listenedSeconds":12,"completionPercent":40,"context":"songs_player"})");
    EXPECT_EQ(posts.front().headers.value("Content-Type"), "application/json");
}

TEST(KazakhSongsHistory, StampsExpireAfterTwelveHours)
{
    SongsFixture f;
    const qint64 now = f.clock.nowUtcMs();
    // The stored stamps are written before the first load, as that is when they are read. "old" is
    // exactly one cooldown in age and has expired, while "young" is one millisecond short of it
    // and still counts. A fractional number is accepted; zero, negative and non-numeric stamps
    // exclude nothing.
    f.run(f.preferences.setString(KazakhSongsService::kPlayedKey,
        QString::fromStdString(ordered_json {{"old", now - KazakhSongsService::kCooldownMs},
            {"young", now - KazakhSongsService::kCooldownMs + 1}, {" spaced ", " 5 "}, {"zero", 0}, {"neg", -3},
            {"word", "soon"}, {"real", double(now) - 10.7}}
                                    .dump())));
    // A damaged list beside it does not stop the others being read.
    f.run(f.preferences.setString(KazakhSongsService::kCompletedKey, u"not a list"_s));
    f.run(f.preferences.setStringList(KazakhSongsService::kSkippedKey, {u"Q"_s}));
    f.run(f.service->ensureRecommendationStateLoaded());
    EXPECT_EQ(f.service->getExcludedSongIdsWithinCooldown(), (QStringList {u"REAL"_s, u"YOUNG"_s}));
    EXPECT_EQ(f.service->skippedSongIds(), QStringList {u"Q"_s});
    // One millisecond more brings "young" to the full cooldown, so it drops out without the state
    // being loaded again.
    f.clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(f.service->getExcludedSongIdsWithinCooldown(), QStringList {u"REAL"_s});
}

TEST(KazakhSongsRecommendations, ColdStartRanksTheNewestEstradaHitFirst)
{
    ordered_json songs = ordered_json::array();
    songs.push_back(songJson(u"plain"_s, u"DAS"_s, u"1960"_s, u"Әнші"_s));
    songs.push_back(songJson(u"hit23"_s, u"POP"_s, u"2020"_s, u"Әнші"_s));
    songs.push_back(songJson(u"hit24"_s, u"POP"_s, u"2024"_s, u"Әнші"_s));
    songs.push_back(songJson(u"kui"_s, u"KUI"_s, u"1930"_s, u"Күйші"_s));
    SongsFixture f(songs);
    // The flag that is true here is the offline-only one. The catalogue has songs, yet none is
    // offered because none is stored on the device.
    const KazakhSongRecommendationResult result
        = f.run(f.service->recommendSongs(std::nullopt, std::nullopt, std::nullopt, true, std::nullopt));
    EXPECT_TRUE(f.http.requests().empty()); // offline only: the device cache is the pool, and it is empty
    EXPECT_FALSE(result.nextSong);

    const KazakhSongRecommendationResult online
        = f.run(f.service->recommendSongs(std::nullopt, std::nullopt, std::nullopt, false, std::nullopt));
    // With no history the hits lead, the newer one first, and the kui outranks the older DAS song
    // although it stands last in the catalogue.
    EXPECT_EQ(idsOf(online), (QStringList {u"hit24"_s, u"hit23"_s, u"kui"_s, u"plain"_s}));
    // 2024 gains 1.1 where 2020 gains 0.5.
    EXPECT_NEAR(online.queue[0].score - online.queue[1].score, 0.6, 1e-9);
    // The 2020 hit scores 12.5 including its 0.5 for the year, so the 2024 one stands at about
    // 13.1. The difference is compared with a tolerance because such sums are not exact in
    // floating point.
    EXPECT_DOUBLE_EQ(online.queue[1].score, 12.5);
    EXPECT_EQ(online.queue[0].matchReasons,
        (QStringList {u"Жанры: Қазақ эстрадасы / Поп"_s, u"Ең жаңа хит ән"_s}));
    EXPECT_EQ(online.cooldownHours, 12);
}

TEST(KazakhSongsRecommendations, TheServerIsAskedOnlyWithoutCandidates)
{
    ordered_json songs = ordered_json::array({songJson(u"L"_s, u"POP"_s, u"2021"_s, u"Әнші"_s)});
    SongsFixture f(songs);
    f.token = u"t"_s;
    // Both songs are now in cooldown, so they are sent to the server as excluded and also filtered
    // out of whatever it returns.
    f.run(f.service->recordSongPlayed(songOf(songJson(u"played"_s, u"POP"_s, {}))));
    f.run(f.service->recordSongCompleted(songOf(songJson(u"done"_s, u"POP"_s, {})), 100));
    // Queue entries come in two shapes, a song wrapped in an object and a bare song. Here one is
    // in cooldown and the other is the current song, so neither may appear.
    f.http.answer("POST", KazakhSongsService::kNextSongPath,
        FakeHttpAnswer::json(R"({"nextSong":{"id":"L"},"queue":[{"song":{"id":"played"}},{"id":" cur "}]})"));
    const KazakhSongItem current = songOf(songJson(u" cur "_s, u"POP"_s, {}));

    const KazakhSongRecommendationResult device
        = f.run(f.service->recommendSongs(std::nullopt, u"kz"_s, current, false, u" hit "_s));
    EXPECT_EQ(idsOf(device), QStringList {u"L"_s}); // every reply item was excluded
    const std::vector<HttpRequest> asked = f.http.requests("POST", KazakhSongsService::kNextSongPath);
    ASSERT_EQ(asked.size(), 1u);
    // The current song keeps its case in currentSongId but is trimmed. It also counts as completed
    // and excluded in upper case, although it was never recorded.
    EXPECT_EQ(asked.front().body,
        R"({"currentSongId":"cur","completedSongIds":["CUR","DONE"],"skippedSongIds":[],)"
        R"("excludedSongIds":["DONE","PLAYED","CUR"],"preferredCategory":"hit","limit":5,"cooldownHours":12})");
    EXPECT_EQ(asked.front().headers.value("X-Client-Country"), "KZ");

    // The same reply with capitalised keys has to be understood too. Its next song is in cooldown,
    // so the first usable queue entry, "fresh", takes that place, and the server's 6 hours replace
    // the usual 12.
    f.http.answer("POST", KazakhSongsService::kNextSongPath,
        FakeHttpAnswer::json(R"({"NextSong":{"id":"played"},"Queue":[{"id":"fresh","score":3}],"CooldownHours":6})"));
    const KazakhSongRecommendationResult served
        = f.run(f.service->recommendSongs(std::nullopt, std::nullopt, std::nullopt, false, std::nullopt));
    ASSERT_TRUE(served.nextSong);
    EXPECT_EQ(served.nextSong->song.id, u"fresh"_s);
    EXPECT_EQ(served.cooldownHours, 6);

    // Given candidates are ranked on the device: the number of posts stays at the 2 made by the
    // earlier calls.
    f.run(f.service->recommendSongs(QList<KazakhSongItem> {songOf(songJson(u"C"_s, u"KUI"_s, {}))}, std::nullopt,
        std::nullopt, false, std::nullopt));
    EXPECT_EQ(f.http.requests("POST", KazakhSongsService::kNextSongPath).size(), 2u);
}

TEST(KazakhSongsRecommendations, HistoryShapesTheScore)
{
    ordered_json songs = ordered_json::array();
    ordered_json liked = songJson(u"liked"_s, u"DAS"_s, u"1970"_s, u"Жыршы"_s);
    // The composer given here is the Kazakh word for "unknown". Two songs sharing it have no
    // composer in common, so it must not become a reason for a match.
    liked["composer"] = "Белгісіз";
    songs.push_back(liked);
    ordered_json unknownComposer = songJson(u"same"_s, u"DAS"_s, u"1972"_s, u"Басқа"_s);
    unknownComposer["composer"] = "Белгісіз";
    songs.push_back(unknownComposer);
    songs.push_back(songJson(u"skipper"_s, u"RAP"_s, u"2010"_s, u"Рэпер"_s));
    songs.push_back(songJson(u"other"_s, u"RAP"_s, u"2011"_s, u"Рэпер"_s));
    SongsFixture f(songs);
    f.run(f.service->recordSongCompleted(songOf(liked), 200));
    f.run(f.service->recordSongSkipped(songOf(songs[2]), 5, 3));

    const KazakhSongRecommendationResult result = f.run(f.service->recommendSongs(
        std::nullopt, std::nullopt, std::nullopt, true /* no server */, std::nullopt));
    EXPECT_FALSE(result.nextSong); // offline only and nothing cached

    // The candidates are passed with the weaker one first, so the expected order can only come
    // from the scores. Neither is in the history itself; "other" shares its performer with the
    // skipped song. Both come back although HIT is preferred, so that category does not filter
    // them.
    const KazakhSongRecommendationResult ranked = f.run(f.service->recommendSongs(
        QList<KazakhSongItem> {songOf(songs[3]), songOf(songs[1])}, std::nullopt, std::nullopt, false, u"HIT"_s));
    ASSERT_EQ(idsOf(ranked), (QStringList {u"same"_s, u"other"_s}));
    for (const QString &reason : ranked.queue[0].matchReasons)
        EXPECT_FALSE(reason.startsWith(u"Сазгері"_s)) << reason.toStdString();
    // The reasons given for a song are limited to four.
    EXPECT_LE(ranked.queue[0].matchReasons.size(), 4);
    EXPECT_LT(ranked.queue[1].score, 0); // the skipped performer repels
}

TEST(KazakhSongsRecommendations, EverySongInCooldownGivesNone)
{
    ordered_json songs = ordered_json::array({songJson(u"a"_s, u"POP"_s, u"2020"_s), songJson(u"b"_s, u"KUI"_s, {})});
    SongsFixture f(songs);
    // Both songs of the catalogue go into cooldown and the server fails, so no source has anything
    // left. The cooldown is not relaxed to fill the gap: the result is an empty queue that still
    // reports 12 hours.
    f.run(f.service->recordSongPlayed(songOf(songs[0])));
    f.run(f.service->recordSongPlayed(songOf(songs[1])));
    f.http.answer("POST", KazakhSongsService::kNextSongPath, FakeHttpAnswer::status(503));
    const KazakhSongRecommendationResult result
        = f.run(f.service->recommendSongs(std::nullopt, std::nullopt, std::nullopt, false, std::nullopt));
    EXPECT_FALSE(result.nextSong);
    EXPECT_TRUE(result.queue.isEmpty());
    EXPECT_EQ(result.cooldownHours, 12);
    // The single-song call reports the same situation as an empty optional.
    EXPECT_FALSE(f.run(f.service->recommendNextSong(std::nullopt, std::nullopt, std::nullopt, false, std::nullopt)));
}

} // namespace
} // namespace kazakh_songs_recommendations_test
