/*
 * Runs the songs player screen against a scripted server, a fake audio player and a fake clock.
 * The Screen helper builds the service over a catalogue of numbered songs, and open() then creates
 * the controller, hands it to the screen and completes its first load. Because the two steps are
 * separate, a test can store a song or script a failure in between. The tests cover paging,
 * offline display, playing a stored file to its end, and the short animations with and without
 * reduced motion. Most checks read the controller's state beside the widgets that show it.
 */
#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/screens/songs/kazakh_songs_player_screen.h"
#include "app/widgets/songs/kazakh_songs_track_list.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/app/services/songs/songs_fixture.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/qstring_printer.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLineEdit>
#include <QVariantAnimation>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using songs_fixture::SongsFixture;

namespace kazakh_songs_player_screen_test {
namespace {

// A mono 16-bit PCM WAV file of the given length at 8 kHz.
QByteArray wav(std::chrono::milliseconds length)
{
    const quint32 rate = 8000;
    // Two bytes for each sample: 1000 ms gives 1000 * 8000 / 1000 * 2 = 16000 bytes.
    const quint32 data = quint32(length.count() * rate / 1000 * 2);
    QByteArray bytes(44, '\0');
    char *h = bytes.data();
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of remaining header plus
    // the samples, 16036 for one second. The fields are written as little-endian, which the format
    // requires whatever the host's byte order.
    qToLittleEndian<quint32>(36 + data, h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(1, h + 22);
    qToLittleEndian<quint32>(rate, h + 24);
    // Bytes per second: 8000 samples of 2 bytes each. The next field is the size of one sample
    // frame, 2 bytes for a single 16-bit channel.
    qToLittleEndian<quint32>(rate * 2, h + 28);
    qToLittleEndian<quint16>(2, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(data, h + 40);
    // Zero samples are silence, so the file has a real length and no sound.
    return bytes + QByteArray(qsizetype(data), '\0');
}

// Songs are numbered from 1 while the array counts from 0, so catalogue(3)[1] is the song s2.
ordered_json catalogue(int count)
{
    ordered_json songs = ordered_json::array();
    for (int i = 1; i <= count; ++i) {
        ordered_json song = songs_fixture::songJson(u"s%1"_s.arg(i), u"POP"_s, u"2020"_s, u"Әнші"_s);
        // One second, matching the length of the WAV served for each song.
        song["durationSec"] = 1;
        song["audioUrl"] = "https://cdn.test/s" + std::to_string(i) + ".wav";
        songs.push_back(song);
    }
    return songs;
}

// Holds everything a test needs. The screen is declared last and so destroyed first, while the
// service, the log and the fixture it works with still exist.
struct Screen {
    SongsFixture f;
    std::shared_ptr<KazakhSongsService> service;
    // Shared with the players the factory makes, so a test can read what they did.
    std::shared_ptr<FakeAudioPlayer::Log> log = std::make_shared<FakeAudioPlayer::Log>();
    std::unique_ptr<KazakhSongsPlayerScreen> screen;

    // The fixture is initialised before the service because makeService() is called on it; member
    // order decides this, not the order of the list.
    explicit Screen(int songs)
        : f(catalogue(songs))
        , service(f.makeService())
    {
        for (int i = 1; i <= songs; ++i)
            f.http.answer("GET", u"https://cdn.test/s%1.wav"_s.arg(i),
                FakeHttpAnswer::status(200, wav(1s), {{"Content-Type", "audio/wav"}}));
    }

    // Call it after the store and the scripted answers are ready, since the first load runs inside
    // it. Before this call screen is null, and so controller_() and find() cannot be used.
    void open()
    {
        // Ownership goes to the screen below, and the controller is reached through controller_()
        // from then on.
        auto controller = std::make_unique<KazakhSongsPlayerController>(
            KazakhSongsPlayerController::Dependencies {service, FakeAudioPlayer::factory(log, &f.clock), {}, {}},
            std::nullopt, u"KZ"_s);
        screen = std::make_unique<KazakhSongsPlayerScreen>(KazakhSongsPlayerScreen::Inputs {std::move(controller)});
        screen->resize(420, 900);
        screen->start();
        // Runs the load to its end, so the state and the widgets are ready when open() returns.
        f.run(controller_().initializeScreen());
    }
    KazakhSongsPlayerController &controller_() const { return screen->controller(); }
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return screen->findChild<T *>(name);
    }
    QString heading() const { return find<ZazeText>(u"kazakh-songs-list-heading"_s)->sourceText(); }
    void buildAllRows() const
    {
        auto *list = screen->findChild<KazakhSongsTrackList *>();
        // Asks for every row by passing the largest int, and repeats it so that a list which stops
        // short in one call can go on in the next.
        for (int i = 0; i < 20; ++i)
            list->buildRowsUpTo(std::numeric_limits<int>::max());
    }
};

TEST(KazakhSongsScreen, HeadingCountsTheResultAndLoadMoreShowsWhilePagesRemain)
{
    Screen s(130);
    s.open();
    // All genres, which the server is asked for (the hits are the device's own list).
    KazakhSongsFilter all = s.controller_().state().filter;
    all.category.reset();
    s.f.run(s.controller_().applyFilter(all));
    EXPECT_EQ(s.heading(), u"Әндер тізімі (130)"_s);
    // The heading gives the full result of 130 while one page of 60 is loaded. Further pages bring
    // it to 120 and then 130.
    EXPECT_EQ(s.controller_().state().songs.size(), 60);
    // Rows are made as the page scrolls: the load-more row waits for the last of them.
    EXPECT_EQ(s.find(u"kazakh-songs-load-more"_s), nullptr);
    s.buildAllRows();
    EXPECT_NE(s.find(u"kazakh-song-tile-"_s + s.controller_().state().songs.last().id), nullptr);
    auto *more = s.find<QAbstractButton>(u"kazakh-songs-load-more"_s);
    ASSERT_NE(more, nullptr);

    // While a page loads the button is disabled, and a second tap asks for nothing more.
    FakeHttpAnswer held = FakeHttpAnswer::status(404);
    // The request stays unanswered until releaseHeld(), which keeps the screen in its loading
    // state long enough to look at it.
    held.held = true;
    s.f.http.answer("GET", KazakhSongsService::kSongsPath, held);
    more->click();
    s.f.clock.advance(0ms);
    EXPECT_TRUE(s.controller_().state().isLoadingMore);
    // Looked up again instead of using more, since the row may have been made anew for the loading
    // state.
    auto *loading = s.find<QAbstractButton>(u"kazakh-songs-load-more"_s);
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(loading->isEnabled());
    // A second request during the load. Page 2 rather than 3 after the release shows that it was
    // ignored.
    s.f.run(s.controller_().loadMoreSongs());
    // Replaces the held answer, so that later requests for this path are not held as well.
    s.f.http.answer("GET", KazakhSongsService::kSongsPath, FakeHttpAnswer::status(404));
    s.f.http.releaseHeld();
    for (int i = 0; i < 5; ++i)
        s.f.clock.advance(0ms);
    // The scripted answers are 404 and the page still arrives, so its songs do not come from those
    // answers.
    EXPECT_EQ(s.controller_().state().currentPage, 2);
    EXPECT_EQ(s.controller_().state().songs.size(), 120);
    EXPECT_EQ(s.heading(), u"Әндер тізімі (130)"_s);
    s.f.run(s.controller_().loadMoreSongs());
    s.buildAllRows();
    EXPECT_EQ(s.controller_().state().currentPage, 3);
    // The last page is a short one: 120 + 10 = 130. With nothing left to load, the button goes
    // away.
    EXPECT_EQ(s.controller_().state().songs.size(), 130);
    EXPECT_EQ(s.find(u"kazakh-songs-load-more"_s), nullptr);
    // Asking past the end must leave the list as it is.
    s.f.run(s.controller_().loadMoreSongs());
    EXPECT_EQ(s.controller_().state().songs.size(), 130);
}

TEST(KazakhSongsScreen, OfflineShowsTheNoticeAndTheSavedSongsWithoutSearchOrTabs)
{
    Screen s(3);
    // Stores s2, the second entry, before the network error is scripted and the screen opens, so
    // there is one saved song to show.
    ASSERT_TRUE(s.f.run(s.service->cacheSongOnPlaybackCompleted(KazakhSongItem::fromJson(catalogue(3)[1]))));
    s.f.http.answer("GET", KazakhSongsService::kCategoriesPath, FakeHttpAnswer::error(HttpError::Kind::Network));
    s.open();
    // The screen is not shown in this test, so isVisible() would be false for each widget.
    // isHidden() reads the widget's own flag, and isVisibleTo() also takes hidden parents below
    // the screen into account.
    EXPECT_FALSE(s.find(u"kazakh-songs-offline-banner"_s)->isHidden());
    EXPECT_TRUE(s.find(u"kazakh-songs-search-bar"_s)->isHidden());
    EXPECT_FALSE(s.find(u"kazakh-songs-tab-genre"_s)->isVisibleTo(s.screen.get()));
    EXPECT_NE(s.find(u"kazakh-songs-offline-saved-panel"_s), nullptr);
    EXPECT_EQ(s.heading(), u"Құрылғыда сақталған әндер (1)"_s);
    EXPECT_EQ(s.find<ZazeText>(u"kazakh-songs-subtitle"_s)->sourceText(), u"Офлайн режим • Жергілікті сақталған (1)"_s);
    EXPECT_NE(s.find(u"cached-song-badge-icon"_s), nullptr);
}

TEST(KazakhSongsScreen, AFileOnTheDevicePlaysToItsEndAndTheNextSongFollows)
{
    Screen s(2);
    const KazakhSongItem first = KazakhSongItem::fromJson(catalogue(2)[0]);
    // Puts the file on the device first, and counts as one full listen; playing it through below
    // makes the count 2.
    ASSERT_TRUE(s.f.run(s.service->cacheSongOnPlaybackCompleted(first)));
    s.open();
    auto *tile = s.find<QAbstractButton>(u"kazakh-song-tile-s1"_s);
    ASSERT_NE(tile, nullptr);
    tile->click();
    runPendingEvents();
    EXPECT_TRUE(s.controller_().state().isPlayingFromDevice);
    EXPECT_TRUE(s.controller_().state().isPlaying);
    // The file lasts one second, so this passes its end with a little to spare.
    s.f.clock.advance(1100ms);
    // The end of a song sets off several steps in turn, and each advance lets those that have
    // become due run.
    for (int i = 0; i < 10; ++i)
        s.f.clock.advance(0ms);
    // Stops here when nothing finished, because first() needs a non-empty list.
    ASSERT_FALSE(s.log->finished.isEmpty());
    EXPECT_EQ(s.log->finished.first(), QFileInfo(s.service->songFilePath(u"s1"_s)).fileName());
    // The completed id is expected in upper case although the song was made as s1.
    EXPECT_TRUE(s.service->completedSongIds().contains(u"S1"_s));
    EXPECT_EQ(s.f.run(s.service->getCachedEntry(u"s1"_s))->fullListenCount, 2);
    // The recommendation picked the other song, which now plays.
    EXPECT_EQ(s.controller_().state().currentSong->id, u"s2"_s);
}

} // namespace
} // namespace kazakh_songs_player_screen_test

namespace kazakh_songs_player_screen_test {
namespace {

// The running easings of the screen: the artwork's resize, and the tabs' and pills' highlights.
QList<QVariantAnimation *> running(QWidget *screen)
{
    QList<QVariantAnimation *> found;
    for (QVariantAnimation *animation : screen->findChildren<QVariantAnimation *>()) {
        // Finished animations can stay alive as children of their widgets, so the state is checked
        // and not mere existence.
        if (animation->state() == QAbstractAnimation::Running)
            found.append(animation);
    }
    return found;
}

// The artwork grows over 260 ms when a song plays, the highlight moves to a tab chosen over 180 ms and to a pill
// over 160 ms; the desktop's reduced motion makes each change at once.
TEST(KazakhSongsScreen, ArtworkTabsAndPillsEaseUnlessTheDesktopAsksForNoMotion)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        // Set before the screen is built, so that the whole of its life runs under one setting.
        ReduceMotion::setEnabled(reduced);
        Screen s(3);
        s.open();
        s.screen->show();
        // A copy of the state is edited and shown through showForPicture(), so the screen looks as
        // if a song played without any player being started.
        KazakhSongsPlayerState state = s.controller_().state();
        state.isPlaying = true;
        s.controller_().showForPicture(state);
        auto *artwork = s.find(u"kazakh-songs-artwork"_s);
        ASSERT_NE(artwork, nullptr);
        const QList<QVariantAnimation *> growing = running(s.screen.get());
        if (reduced) {
            EXPECT_TRUE(growing.isEmpty());
            EXPECT_EQ(artwork->width(), 96);
        } else {
            ASSERT_EQ(growing.size(), 1);
            EXPECT_EQ(growing.first()->duration(), 260);
            EXPECT_EQ(artwork->width(), 90); // from the side it had
            // Jumps to the end of the easing without waiting. That also stops it, which keeps it
            // out of the list checked for the tabs below.
            growing.first()->setCurrentTime(260);
            EXPECT_EQ(artwork->width(), 96);
        }

        state.dimensionTab = KazakhSongsDimensionTab::year;
        s.controller_().showForPicture(state);
        QList<int> durations;
        for (QVariantAnimation *animation : running(s.screen.get()))
            durations.append(animation->duration());
        EXPECT_EQ(durations, reduced ? QList<int> {} : (QList<int> {180, 180})) << "the tab left and the tab chosen";

        ASSERT_FALSE(state.yearFacets.isEmpty());
        state.filter.year = state.yearFacets.first().value;
        s.controller_().showForPicture(state);
        durations.clear();
        // The two 180 ms tab animations may still be running, as no time was given to them, so
        // just the 160 ms ones are counted.
        for (QVariantAnimation *animation : running(s.screen.get()))
            if (animation->duration() == 160)
                durations.append(animation->duration());
        EXPECT_EQ(durations.size(), reduced ? 0 : 2) << "the year chosen and the \"all years\" pill it leaves";
    }
    // The setting is static and outlives this test, so it is switched off again for the tests that
    // follow.
    ReduceMotion::setEnabled(false);
}

} // namespace
} // namespace kazakh_songs_player_screen_test
