/*
 * Drives the songs player controller over a real songs service, with faked HTTP answers and an
 * audio player that logs its calls. Tab builds these parts. A test sets up answers and saved
 * songs, calls start() to load the screen, and then runs controller tasks one at a time. Results
 * are read from three places: the controller's state, the player's log and the requests that were
 * sent. Listening events and the offline copy are not awaited by the playing calls, so tests run
 * the pending events before they look for them.
 */
#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/controllers/songs/kazakh_songs_player_texts.h"
#include "tests/app/services/songs/songs_fixture.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using songs_fixture::SongsFixture;

namespace kazakh_songs_player_controller_test {
namespace {

// The audio address is made from the id in the same form that Tab registers its answers, so songs
// s1 to sN can be played and downloaded.
ordered_json song(const QString &id, double seconds = 50)
{
    ordered_json json = songs_fixture::songJson(id, u"POP"_s, u"2020"_s, u"Әнші"_s);
    json["durationSec"] = seconds;
    json["audioUrl"] = (u"https://cdn.test/"_s + id + u".mp3"_s).toStdString();
    return json;
}

// Ids start at 1, so a catalogue of four holds s1 to s4.
ordered_json catalogue(int count)
{
    ordered_json songs = ordered_json::array();
    for (int i = 1; i <= count; ++i)
        songs.push_back(song(u"s%1"_s.arg(i)));
    return songs;
}

// The bytes are only filler. The audio content type and a body that is not empty stand for a
// complete download.
FakeHttpAnswer audio(qsizetype size = 2000)
{
    return FakeHttpAnswer::status(200, QByteArray(size, 'x'), {{"Content-Type", "audio/mpeg"}});
}

// The tab over a songs service on the shipped catalogue, with a fake player that logs its calls.
struct Tab {
    // Declared first because the service is made from it. Members are destroyed in reverse order,
    // so the controller goes before the service and the service before the fixture.
    SongsFixture f;
    std::shared_ptr<KazakhSongsService> service;
    std::shared_ptr<FakeAudioPlayer::Log> log = std::make_shared<FakeAudioPlayer::Log>();
    std::unique_ptr<KazakhSongsPlayerController> controller;
    // The player the controller made, for the stream's reports.
    FakeAudioPlayer *player = nullptr;
    // Each entry is the text, " @" and the time in ms, so one comparison checks both.
    QStringList snacks;

    // Without withPlayer the factory stays empty, as on a device with no audio player. With
    // playerPlays the fake player is also given the clock.
    explicit Tab(int songs = 4, bool withPlayer = true, bool playerPlays = false)
        : f(catalogue(songs))
        , service(f.makeService())
    {
        for (int i = 1; i <= songs; ++i)
            f.http.answer("GET", u"https://cdn.test/s%1.mp3"_s.arg(i), audio());
        AudioPlayerFactory factory;
        if (withPlayer) {
            // Wraps the fake's own factory to remember the player it makes. The controller owns
            // that player, so the raw pointer is valid only while the controller keeps it. The
            // cast relies on the inner factory making a FakeAudioPlayer.
            factory = [this, make = FakeAudioPlayer::factory(log, playerPlays ? &f.clock : nullptr)] {
                std::unique_ptr<AudioPlayer> made = make();
                player = static_cast<FakeAudioPlayer *>(made.get());
                return made;
            };
        }
        controller = std::make_unique<KazakhSongsPlayerController>(
            KazakhSongsPlayerController::Dependencies {service, factory, {}, {}}, std::nullopt, u"KZ"_s);
        QObject::connect(controller.get(), &KazakhSongsPlayerController::snackRequested,
            [this](const QString &text, int ms) { snacks.append(text + u" @"_s + QString::number(ms)); });
    }

    // Only the categories request fails, and the controller takes that as having no internet.
    // Other addresses keep the answers they had.
    void goOffline()
    {
        f.http.answer("GET", KazakhSongsService::kCategoriesPath, FakeHttpAnswer::error(HttpError::Kind::Network));
    }
    // Saves through the service, as at the end of a playback. The assertion returns from this
    // helper only, so the test itself goes on after a failure.
    void save(const QString &id) { ASSERT_TRUE(f.run(service->cacheSongOnPlaybackCompleted(item(id)))); }
    void start()
    {
        controller->start();
        f.run(controller->initializeScreen());
    }
    // Takes the song from the loaded list. Before start(), or for an id outside the list such as
    // s9, it builds one with the same address form and a length of 50 s.
    KazakhSongItem item(const QString &id) const
    {
        for (const KazakhSongItem &each : controller->state().songs)
            if (each.id == id)
                return each;
        return KazakhSongItem::fromJson(song(id));
    }
    const KazakhSongsPlayerState &state() const { return controller->state(); }
    void run(QCoro::Task<> task) { f.run(std::move(task)); }
    int posts(const QString &path) const { return int(f.http.requests("POST", path).size()); }
    // In the order they were sent, so the first entry belongs to the first event.
    QStringList eventBodies() const
    {
        QStringList bodies;
        for (const HttpRequest &request : f.http.requests("POST", KazakhSongsService::kEventsPath))
            bodies.append(QString::fromUtf8(request.body));
        return bodies;
    }
};

TEST(KazakhSongsPlayer, StartsOfflineOnTheSavedSongsWithoutPlaying)
{
    Tab tab;
    // Saved before start(), because the offline list is filled when the screen loads.
    tab.save(u"s3"_s);
    tab.save(u"s1"_s);
    tab.goOffline();
    tab.start();
    const KazakhSongsPlayerState &state = tab.state();
    EXPECT_FALSE(state.hasInternet);
    EXPECT_FALSE(state.isLoading);
    EXPECT_EQ(state.dimensionTab, KazakhSongsDimensionTab::offlineSaved);
    EXPECT_EQ(state.filter, KazakhSongsFilter::offlineFilter());
    ASSERT_EQ(state.songs.size(), 2);
    // The first saved song is made ready as the current one, with its queue and length, but the
    // player is not told to play.
    EXPECT_EQ(state.currentSong->id, state.songs.first().id);
    EXPECT_EQ(state.queue, state.songs);
    EXPECT_EQ(state.queueIndex, 0);
    // The length comes from the song itself, as the player has reported nothing yet.
    EXPECT_EQ(state.duration, 50s);
    EXPECT_EQ(state.cachedEntries.size(), 2);
    EXPECT_FALSE(state.isPlaying);
    EXPECT_EQ(tab.log->count(u"play"_s), 0);
}

TEST(KazakhSongsPlayer, ATappedRowPlaysWithTheListAsItsQueue)
{
    Tab tab;
    tab.start();
    ASSERT_EQ(tab.state().songs.size(), 4);
    // A copy, so the comparisons below do not depend on later changes to the state.
    const QList<KazakhSongItem> list = tab.state().songs;
    tab.run(tab.controller->playSong(list[2], list));
    EXPECT_EQ(tab.state().queue, list);
    EXPECT_EQ(tab.state().queueIndex, 2);
    EXPECT_EQ(tab.state().currentSong->id, list[2].id);
    EXPECT_TRUE(tab.log->calls.contains(u"setUrl https://cdn.test/"_s + list[2].id + u".mp3"_s));
    EXPECT_EQ(tab.log->calls.last(), u"play"_s);
    // The download is started by playSong but not awaited there, so its request may need another
    // turn of the event loop.
    runPendingEvents();
    // The copy for offline listening started with the playback.
    EXPECT_EQ(tab.f.http.requests("GET", u"https://cdn.test/"_s + list[2].id + u".mp3"_s).size(), 1u);

    // A song outside the queue given plays at index 0.
    tab.run(tab.controller->playSong(tab.item(u"s9"_s), QList<KazakhSongItem> {list[0], list[1]}));
    EXPECT_EQ(tab.state().queueIndex, 0);
    EXPECT_EQ(tab.state().currentSong->id, u"s9"_s);
}

TEST(KazakhSongsPlayer, NextRecordsACompletionFromEightyPercentElseASkip)
{
    // 40 of 50 s is exactly 80 % and counts as complete. 39.9 s is 79.8 % and is a skip, reported
    // in whole seconds as 39 and then as 39 / 50 = 78 %. A song of no length gives 0 % and is a
    // skip, without a division by zero.
    const struct {
        const char *name;
        double songSeconds;
        std::chrono::milliseconds at;
        QString event;
    } rows[] = {
        {"fortyOfFifty", 50, 40s, u"\"eventType\":\"complete\",\"listenedSeconds\":40"_s},
        {"thirtyNineOfFifty", 50, 39'900ms,
            u"\"eventType\":\"skip\",\"listenedSeconds\":39,\"completionPercent\":78"_s},
        {"noLengthAtAll", 0, 0s, u"\"eventType\":\"skip\",\"listenedSeconds\":0,\"completionPercent\":0"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Tab tab;
        tab.start();
        KazakhSongItem current = tab.state().songs.first();
        // Changes the copy that is played, while the queue keeps the original songs.
        current.durationSec = row.songSeconds;
        tab.run(tab.controller->playSong(current, tab.state().songs));
        // Seeking sets the listened position without waiting for playback. The fraction is the
        // position over the length, so 40000 / 50000 = 0.8, and a song of no length uses 0.
        tab.controller->seekToFraction(row.songSeconds > 0 ? double(row.at.count()) / (row.songSeconds * 1000) : 0,
            std::chrono::milliseconds(qint64(row.songSeconds * 1000)));
        tab.run(tab.controller->playNextTrack());
        runPendingEvents();
        const QStringList events = tab.eventBodies();
        ASSERT_FALSE(events.isEmpty());
        EXPECT_TRUE(events.first().contains(row.event)) << events.first().toStdString();
        EXPECT_NE(tab.state().currentSong->id, current.id);
    }
}

TEST(KazakhSongsPlayer, PreviousGoesBackRestartsOrWraps)
{
    // Below 5 s the call moves to the song before, and from exactly 5 s it restarts the current
    // one. From index 0 it wraps to index 3, the last of the four songs.
    const struct {
        const char *name;
        int from;
        std::chrono::milliseconds at;
        int expectedIndex;
        bool seeksToStart;
    } rows[] = {
        {"beforeFiveSeconds", 2, 4'900ms, 1, false},
        {"atFiveSeconds", 2, 5'000ms, 2, true},
        {"fromTheFirst", 0, 0ms, 3, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Tab tab;
        tab.start();
        const QList<KazakhSongItem> list = tab.state().songs;
        tab.run(tab.controller->playSong(list[row.from], list));
        tab.controller->seekToFraction(double(row.at.count()) / 50'000, 50s);
        runPendingEvents();
        // Removes the calls made while setting up, so a play found later comes from
        // playPreviousTrack.
        tab.log->calls.clear();
        tab.run(tab.controller->playPreviousTrack());
        EXPECT_EQ(tab.state().queueIndex, row.expectedIndex);
        EXPECT_EQ(tab.state().currentSong->id, list[row.expectedIndex].id);
        EXPECT_EQ(tab.log->calls.contains(u"seek 0"_s), row.seeksToStart);
        // A restart only seeks to 0 in the song that is already open. Moving to another song has
        // to play it anew.
        EXPECT_EQ(tab.log->calls.contains(u"play"_s), !row.seeksToStart);
    }
}

TEST(KazakhSongsPlayer, NextAsksTheServerWithoutCandidatesForAOneSongQueue)
{
    Tab tab;
    tab.start();
    const KazakhSongItem only = tab.state().songs.first();
    // A queue of one leaves no other song to move to, so the next one has to come from elsewhere.
    tab.run(tab.controller->playSong(only, QList<KazakhSongItem> {only}));
    tab.run(tab.controller->playNextTrack());
    EXPECT_EQ(tab.posts(KazakhSongsService::kNextSongPath), 1);
    // The local answer plays and joins the queue.
    EXPECT_EQ(tab.state().queue.size(), 2);
    EXPECT_EQ(tab.state().queueIndex, 1);
}

TEST(KazakhSongsPlayer, NothingLeftOutsideTheCooldownShowsTheSnackBar)
{
    Tab tab;
    tab.save(u"s1"_s);
    tab.save(u"s2"_s);
    tab.goOffline();
    tab.start();
    tab.run(tab.controller->playSong(tab.state().songs[0], tab.state().songs));
    // Both saved songs have now been played, so both are in the cooldown, and offline there is no
    // other song to offer.
    tab.run(tab.controller->playSong(tab.state().songs[1], tab.state().songs));
    tab.log->calls.clear();
    tab.run(tab.controller->playNextTrack());
    EXPECT_EQ(tab.snacks, QStringList {KazakhSongsTexts::noNextSong + u" @3000"_s});
    EXPECT_FALSE(tab.state().isPlaying);
    EXPECT_FALSE(tab.state().isBuffering);
    EXPECT_FALSE(tab.log->calls.contains(u"play"_s));
}

TEST(KazakhSongsPlayer, ASecondCompletedReportWhileTheFirstRunsIsIgnored)
{
    Tab tab;
    tab.start();
    const KazakhSongItem only = tab.state().songs.first();
    tab.run(tab.controller->playSong(only, QList<KazakhSongItem> {only}));
    // The held answer keeps the first completion waiting for its next song, so it is still running
    // when the second report comes.
    FakeHttpAnswer held = FakeHttpAnswer::status(404);
    held.held = true;
    tab.f.http.answer("POST", KazakhSongsService::kNextSongPath, held);
    tab.log->calls.clear();
    QCoro::Task<> first = tab.controller->onTrackPlaybackCompleted();
    // Has to finish while the answer is still held, which shows that it neither waits for the
    // first report nor repeats its work.
    tab.run(tab.controller->onTrackPlaybackCompleted());
    tab.f.http.releaseHeld();
    tab.run(std::move(first));
    runPendingEvents();
    // One event, one request and one play for two reports of the same end.
    EXPECT_EQ(tab.eventBodies().filter(u"\"complete\""_s).size(), 1);
    EXPECT_EQ(tab.posts(KazakhSongsService::kNextSongPath), 1);
    EXPECT_EQ(tab.log->count(u"play"_s), 1);
}

TEST(KazakhSongsPlayer, RepeatPlaysTheSameSongAgainAfterKeepingIt)
{
    Tab tab;
    tab.start();
    const KazakhSongItem first = tab.state().songs.first();
    tab.run(tab.controller->playSong(first, tab.state().songs));
    tab.controller->toggleRepeat();
    tab.log->calls.clear();
    // With repeat on, the end of a song stores it on the device and plays it again, without asking
    // for a next song.
    tab.run(tab.controller->onTrackPlaybackCompleted());
    EXPECT_EQ(tab.state().currentSong->id, first.id);
    EXPECT_EQ(tab.posts(KazakhSongsService::kNextSongPath), 0);
    EXPECT_TRUE(tab.service->isSongCachedSync(first.id));
    // Kept on the device now, so it plays from there.
    EXPECT_EQ(tab.log->calls.last(), u"play"_s);
    EXPECT_TRUE(tab.state().isPlayingFromDevice);
}

TEST(KazakhSongsPlayer, TwoQuickSavesCommitOnceAndASavedSongIsOnlyAnnounced)
{
    Tab tab;
    tab.start();
    const KazakhSongItem song = tab.state().songs.first();
    FakeHttpAnswer held = audio();
    held.held = true;
    tab.f.http.answer("GET", u"https://cdn.test/"_s + song.id + u".mp3"_s, held);
    // The task runs up to the held download at once, so the song is already marked as being saved
    // on the next line.
    QCoro::Task<> first = tab.controller->saveSongForOffline(song);
    EXPECT_TRUE(tab.state().savingSongIds.contains(song.id));
    // Returns while the first save is still waiting. It makes no second request and shows no
    // message of its own.
    tab.run(tab.controller->saveSongForOffline(song));
    tab.f.http.releaseHeld();
    tab.run(std::move(first));
    EXPECT_EQ(tab.f.http.requests("GET", u"https://cdn.test/"_s + song.id + u".mp3"_s).size(), 1u);
    EXPECT_TRUE(tab.state().savingSongIds.isEmpty());
    EXPECT_EQ(tab.state().cachedEntries.size(), 1);
    EXPECT_EQ(tab.snacks.size(), 1);

    // The song is on the device now, so this call shows a message and downloads nothing.
    tab.run(tab.controller->saveSongForOffline(song));
    EXPECT_EQ(tab.snacks.last(), KazakhSongsTexts::alreadySaved(song.title) + u" @2000"_s);
    EXPECT_EQ(tab.f.http.requests("GET", u"https://cdn.test/"_s + song.id + u".mp3"_s).size(), 1u);
}

TEST(KazakhSongsPlayer, AFailingAddressFallsBackOnceThenToTheSavedSongsWhenOffline)
{
    Tab tab;
    tab.save(u"s4"_s);
    tab.start();
    KazakhSongItem song = tab.item(u"s1"_s);
    // This address is tried first and the song's audioUrl is the fallback, as the order of the two
    // calls below shows.
    song.vodPlayUrl = u"https://vod.test/s1.m3u8"_s;

    tab.log->failing = u"setUrl"_s;
    // One failure uses up the first address only, so the fallback opens and plays.
    tab.log->failuresLeft = 1;
    tab.run(tab.controller->playSong(song, tab.state().songs));
    EXPECT_EQ(tab.log->calls.filter(u"setUrl"_s),
        (QStringList {u"setUrl https://vod.test/s1.m3u8"_s, u"setUrl https://cdn.test/s1.mp3"_s}));
    EXPECT_EQ(tab.log->calls.last(), u"play"_s);
    EXPECT_TRUE(tab.state().hasInternet);

    tab.log->calls.clear();
    // Both addresses fail this time. As the categories request fails too, the controller turns to
    // the saved songs, and s4 is the one that was saved before the start.
    tab.log->failuresLeft = 2;
    tab.goOffline();
    tab.run(tab.controller->playSong(song, tab.state().songs));
    EXPECT_EQ(tab.log->calls.filter(u"setUrl"_s).size(), 2);
    EXPECT_FALSE(tab.log->calls.contains(u"play"_s));
    EXPECT_FALSE(tab.state().hasInternet);
    EXPECT_FALSE(tab.state().isBuffering);
    EXPECT_EQ(tab.state().dimensionTab, KazakhSongsDimensionTab::offlineSaved);
    EXPECT_EQ(tab.state().filter, KazakhSongsFilter::offlineFilter());
    ASSERT_EQ(tab.state().songs.size(), 1);
    EXPECT_EQ(tab.state().songs.first().id, u"s4"_s);
}

// After a song that could not be opened, the play button opens it again: playing the player's old source showed
// the song playing for ever at 00:00 with no sound.
TEST(KazakhSongsPlayer, PlayAfterASongThatCouldNotBeOpenedOpensItAgain)
{
    Tab tab;
    tab.start();
    tab.run(tab.controller->playSong(tab.item(u"s1"_s), tab.state().songs));
    tab.log->failing = u"setUrl"_s;
    tab.log->failuresLeft = 1; // s2 has no fallback address
    tab.run(tab.controller->playSong(tab.item(u"s2"_s), tab.state().songs));
    ASSERT_FALSE(tab.state().isPlaying);

    tab.log->calls.clear();
    // The failed song is still the current one, so the button has to give its address to the
    // player again before playing.
    tab.run(tab.controller->togglePlayPause());
    EXPECT_EQ(tab.log->calls.filter(u"setUrl"_s), QStringList {u"setUrl https://cdn.test/s2.mp3"_s});
    EXPECT_EQ(tab.log->calls.last(), u"play"_s);
}

// Moving on to a song that cannot be opened shows that song, at its start and of its own length, and says in Kazakh
// that it cannot play, whatever the player still reports of the song it held: the bar showed the previous song's
// end position.
TEST(KazakhSongsPlayer, ASongThatCannotBeOpenedShowsItselfNotTheOneBefore)
{
    Tab tab;
    tab.start();
    tab.run(tab.controller->playSong(tab.item(u"s1"_s), tab.state().songs));
    ASSERT_NE(tab.player, nullptr);
    // 77 s differs from the 50 s of every song in the catalogue, so a value left over from the
    // player can be told apart.
    tab.player->reportDuration(77s);
    tab.player->reportPosition(76s);
    runPendingEvents();
    ASSERT_EQ(tab.state().position, 76s);

    tab.log->failing = u"setUrl"_s;
    tab.log->failuresLeft = 1; // s2 has no fallback address
    tab.run(tab.controller->playSong(tab.item(u"s2"_s), tab.state().songs));
    // The player still holds s1 and may go on reporting it. These reports must not reach the
    // state, which now shows s2 at 0 s with its own 50 s.
    tab.player->reportDuration(77s);
    tab.player->reportPosition(77s);
    runPendingEvents();
    EXPECT_EQ(tab.state().currentSong->id, u"s2"_s);
    EXPECT_FALSE(tab.state().isPlaying);
    EXPECT_EQ(tab.state().position, 0s);
    EXPECT_EQ(tab.state().duration, 50s);
    EXPECT_EQ(tab.snacks, QStringList {KazakhSongsTexts::cannotPlay + u" @3000"_s});
}

// Addresses as servers write them (blanks, Kazakh letters) or already escaped reach the player and the staging
// download encoded once: encoding the service's cleaned form again made every "%" a "%25", another file.
TEST(KazakhSongsPlayer, AnAddressIsEncodedOnceForThePlayerAndTheDownload)
{
    // The first two rows are the same address, unescaped and escaped, and both have to give the
    // same bytes. In the query, %2B and %3D stay escaped, as decoding them would change the value
    // of sig, while the letters after name= are encoded. The last row goes through the fallback
    // address.
    const struct {
        const char *name;
        QString primary;
        QString fallback;
        QByteArray played;
    } rows[] = {
        {"kazakhLettersAndABlank", u"https://cdn.test/Елім ай.mp3"_s, {},
            "https://cdn.test/%D0%95%D0%BB%D1%96%D0%BC%20%D0%B0%D0%B9.mp3"},
        {"alreadyEscaped", u"https://cdn.test/%D0%95%D0%BB%D1%96%D0%BC%20%D0%B0%D0%B9.mp3"_s, {},
            "https://cdn.test/%D0%95%D0%BB%D1%96%D0%BC%20%D0%B0%D0%B9.mp3"},
        {"aSignedQuery", u"https://cdn.test/s.mp3?sig=a%2Bb%3D&name=Ән"_s, {},
            "https://cdn.test/s.mp3?sig=a%2Bb%3D&name=%D3%98%D0%BD"},
        {"theFallback", u"https://vod.test/missing.m3u8"_s, u"https://cdn.test/Дала кең.mp3"_s,
            "https://cdn.test/%D0%94%D0%B0%D0%BB%D0%B0%20%D0%BA%D0%B5%D2%A3.mp3"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Tab tab;
        tab.start();
        KazakhSongItem song = tab.item(u"s1"_s);
        // With a fallback, the primary address goes to vodPlayUrl, which is tried first and made
        // to fail once.
        song.audioUrl = row.fallback.isEmpty() ? row.primary : row.fallback;
        if (!row.fallback.isEmpty()) {
            song.vodPlayUrl = row.primary;
            tab.log->failing = u"setUrl"_s;
            tab.log->failuresLeft = 1;
        }
        tab.f.http.answer("GET", QUrl::fromEncoded(row.played).toString(), audio());
        tab.run(tab.controller->playSong(song, tab.state().songs));
        // The blank after the name is part of the filter. "setUrl " has seven characters, which
        // mid(7) cuts off to leave the address.
        const QStringList urls = tab.log->calls.filter(u"setUrl "_s);
        ASSERT_FALSE(urls.isEmpty());
        EXPECT_EQ(QUrl(urls.last().mid(7)).toEncoded(), row.played);
        EXPECT_EQ(tab.log->calls.last(), u"play"_s);
        runPendingEvents();
        const std::vector<HttpRequest> &sent = tab.f.http.requests();
        // Compares encoded bytes, since the decoded form of an address could hide a second round
        // of encoding.
        EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const HttpRequest &request) {
            return request.url.toEncoded() == row.played;
        })) << "the staging download asks the same address";
    }
}

TEST(KazakhSongsPlayer, WithoutAPlayerASongIsNotShownPlayingButIsStillStaged)
{
    // Four songs and no player factory.
    Tab tab(4, false);
    tab.start();
    EXPECT_FALSE(tab.controller->hasAudioPlayer());
    const KazakhSongItem song = tab.state().songs.first();
    tab.run(tab.controller->playSong(song, tab.state().songs));
    runPendingEvents();
    EXPECT_FALSE(tab.state().isPlaying);
    EXPECT_FALSE(tab.state().isBuffering);
    // The offline copy does not depend on the player, so the song is still downloaded once.
    EXPECT_EQ(tab.f.http.requests("GET", u"https://cdn.test/"_s + song.id + u".mp3"_s).size(), 1u);
}

TEST(KazakhSongsPlayer, CatalogueTabsAndPerformerTypingLeaveTheListAlone)
{
    Tab tab;
    tab.start();
    // The number of list requests after the start. The tab changes and the performer search below
    // must not add to it.
    const size_t lists = tab.f.http.requests("GET", KazakhSongsService::kSongsPath).size();
    tab.run(tab.controller->selectDimensionTab(KazakhSongsDimensionTab::year));
    tab.run(tab.controller->selectDimensionTab(KazakhSongsDimensionTab::performer));
    tab.run(tab.controller->refreshArtists(u"Әнші"_s));
    EXPECT_EQ(tab.f.http.requests("GET", KazakhSongsService::kSongsPath).size(), lists);
    EXPECT_EQ(tab.state().dimensionTab, KazakhSongsDimensionTab::performer);
    EXPECT_EQ(tab.state().filter, KazakhSongsFilter::defaultFilter());

    tab.run(tab.controller->selectDimensionTab(KazakhSongsDimensionTab::offlineSaved));
    EXPECT_EQ(tab.state().filter, KazakhSongsFilter::offlineFilter());
    // Leaving the saved songs for any catalogue tab has to drop the offline filter, so the hits
    // filter comes back.
    tab.run(tab.controller->selectDimensionTab(KazakhSongsDimensionTab::style));
    EXPECT_EQ(tab.state().filter.category, u"HIT"_s);
    EXPECT_EQ(tab.state().filter.sortBy, u"year"_s);
    EXPECT_FALSE(tab.state().filter.onlyCachedOffline);

    // The summary row's clear button brings the genre tab and the default filter back.
    tab.run(tab.controller->selectDimensionTab(KazakhSongsDimensionTab::offlineSaved));
    tab.controller->setSearchText(u"ән"_s);
    tab.run(tab.controller->clearFilters());
    EXPECT_EQ(tab.state().dimensionTab, KazakhSongsDimensionTab::genre);
    EXPECT_EQ(tab.state().filter, KazakhSongsFilter::defaultFilter());
    EXPECT_TRUE(tab.state().searchText.isEmpty());
}

TEST(KazakhSongsPlayer, TheNewestFilterOwnsTheList)
{
    Tab tab;
    tab.start();
    FakeHttpAnswer held = FakeHttpAnswer::status(404);
    held.held = true;
    // The list request of the first filter will wait at this answer.
    tab.f.http.answer("GET", KazakhSongsService::kSongsPath, held);
    KazakhSongsFilter first = tab.state().filter;
    first.category.reset(); // asked of the server, which holds the first answer
    first.search = u"s1"_s;
    KazakhSongsFilter second = first;
    second.search = u"s2"_s;
    QCoro::Task<> older = tab.controller->applyFilter(first);
    // Replaces the answer for later requests only. The older one stays held, as the count of 1
    // below confirms.
    tab.f.http.answer("GET", KazakhSongsService::kSongsPath, FakeHttpAnswer::status(404));
    tab.run(tab.controller->applyFilter(second));
    EXPECT_EQ(tab.f.http.heldCount(), 1);
    const QList<KazakhSongItem> newest = tab.state().songs;
    tab.f.http.releaseHeld();
    // The older request ends after the newer one. Its result has to be dropped, so the songs, the
    // filter and the loading flag stay as the second filter left them.
    tab.run(std::move(older));
    EXPECT_EQ(tab.state().songs, newest);
    EXPECT_EQ(tab.state().filter.search, u"s2"_s);
    EXPECT_FALSE(tab.state().isLoading);
}

} // namespace
} // namespace kazakh_songs_player_controller_test
