#include "app/config/api_config.h"
#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/players/media_stream_relay.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/platform/system/system_clock.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/services/songs/kazakh_songs_service.h"
#include "app/storage/memory_store.h"
#include "tests/app/services/songs/songs_fixture.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace kazakh_songs_streams_test {
namespace {

// The songs tab playing through the real audio player, over the stand-in as the song server: the player's stream
// relay reaches it, and the player's load limit runs on a fake clock that only the test moves.
class KazakhSongsStreamsTest : public testing::Test {
protected:
    KazakhSongsStreamsTest()
    {
        const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "tune.wav";
        writePcm16Wav(file, pcm16Tone(3.0, 22050), 22050);
        QFile read(QString::fromStdString(file.string()));
        if (read.open(QIODevice::ReadOnly))
            wav = read.readAll();
        // The songs' own server answers: the internet is there.
        standIn.route("GET", KazakhSongsService::kCategoriesPath, StandInAnswer::json(R"({"categories":[]})"));
        const HttpClientOptions options = standIn.clientOptions();
        relay = std::make_unique<MediaStreamRelay>(system,
            MediaStreamRelay::Dependencies {[options] { return std::make_unique<QtHttpClient>(options); }, QString()});
        KazakhSongsService::Context context {http, api, system, preferences,
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, catalogue,
            folder.filePath(u"kazakh_songs"_s), {}, {}};
        songs = std::make_shared<KazakhSongsService>(std::move(context));
        controller = std::make_unique<KazakhSongsPlayerController>(
            KazakhSongsPlayerController::Dependencies {
                songs, QtAudioPlayer::factory(playerClock, QtAudioPlayer::kLoadLimit, relay.get()), {}, {}},
            std::nullopt, u"KZ"_s);
        controller->start();
        waitFor([this] { return !controller->state().isLoading; });
    }
    ~KazakhSongsStreamsTest() override { controller->dispose(); }

    KazakhSongItem songAt(const QString &address) const
    {
        KazakhSongItem song;
        song.id = u"POP-0001"_s;
        song.title = u"Жаңа таң"_s;
        song.durationSec = 3;
        song.audioUrl = address;
        return song;
    }

    // Real time: the decoder and the server work on threads of their own.
    bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = 20s)
    {
        QDeadlineTimer deadline(limit);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    void finish(QCoro::Task<> task)
    {
        RunTaskOptions patient;
        patient.quietLimit = 20s;
        runTask(system, std::move(task), patient);
    }

    QTemporaryDir folder;
    QByteArray wav;
    BackendStandIn standIn;
    ApiConfig api {[this] {
        ApiSettings settings;
        settings.primaryBaseUrl = standIn.url(QString()).toString(QUrl::StripTrailingSlash);
        return settings;
    }()};
    QtHttpClient http {standIn.clientOptions()};
    SystemClock system;
    FakeClock playerClock;
    MemoryStore preferences;
    KazakhSongCatalogue catalogue {[] { return songs_fixture::catalogueAsset(ordered_json::array()); }};
    std::unique_ptr<MediaStreamRelay> relay;
    std::shared_ptr<KazakhSongsService> songs;
    std::unique_ptr<KazakhSongsPlayerController> controller;
};

// A song server that trickles its file and stalls after the first piece leaves the window answering (the player
// opens streams on its own thread, through the relay); once the server goes on, the song whose address holds Kazakh
// letters and a blank plays.
TEST_F(KazakhSongsStreamsTest, AStalledServerLeavesTheWindowAnsweringAndTheSongPlaysOnceItGoesOn)
{
    ASSERT_GT(wav.size(), 100000);
    const auto gate = std::make_shared<StandInGate>();
    StandInAnswer file;
    file.body = wav;
    file.headers.set("Content-Type", "audio/wav");
    StandInAnswer trickled = StandInMisbehaviour::apply(StandInFault::trickle, file);
    trickled.gate = gate;
    trickled.holdAtPiece = 1;
    const QString path = u"/uploads/songs/Жаңа таң.wav"_s;
    standIn.route("GET", path, trickled);
    bool answeredWhileHeld = false;
    QObject context;
    gate->whenReached(&context, [&] {
        answeredWhileHeld = !gate->isOpen();
        gate->open();
    });

    QCoro::Task<> playing = controller->playSong(songAt(u"https://api.zelmora.test/uploads/songs/Жаңа таң.wav"_s));
    EXPECT_TRUE(waitFor([&] { return gate->isOpen(); }));
    EXPECT_TRUE(answeredWhileHeld);
    finish(std::move(playing));
    const std::vector<StandInRequest> asked = standIn.requests("GET", path);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().headers.value("User-Agent"), "Zelmora/1.0 (Qt Audio Player)");
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "no sound output on this machine: the song loaded but cannot be heard";
    EXPECT_TRUE(waitFor([&] { return controller->state().isPlaying; }));
    EXPECT_EQ(controller->state().currentSong->title, u"Жаңа таң"_s);
}

// A song the player cannot open gives the play button back: an unknown host at once, a server that never answers
// at the player's load limit (the fallback is tried once; there is none here).
TEST_F(KazakhSongsStreamsTest, ASongThatCannotBeOpenedGivesThePlayButtonBack)
{
    QCoro::Task<> unreachable
        = controller->playSong(songAt(u"https://unreachable.zelmora.test/uploads/songs/Жаңа таң.wav"_s));
    finish(std::move(unreachable)); // the player's clock never moved: no limit was needed
    EXPECT_FALSE(controller->state().isBuffering);
    EXPECT_FALSE(controller->state().isPlaying);
    EXPECT_TRUE(controller->state().hasInternet); // the internet check still reaches the back end

    const auto gate = std::make_shared<StandInGate>();
    StandInAnswer silent;
    silent.body = wav;
    silent.gate = gate;
    standIn.route("GET", u"/uploads/songs/silent.wav"_s, silent);
    QCoro::Task<> stalled = controller->playSong(songAt(u"https://api.zelmora.test/uploads/songs/silent.wav"_s));
    EXPECT_TRUE(waitFor([&] { return gate->isReached(); }));
    EXPECT_TRUE(controller->state().isBuffering);
    playerClock.advance(QtAudioPlayer::kLoadLimit);
    finish(std::move(stalled));
    EXPECT_FALSE(controller->state().isBuffering);
    EXPECT_FALSE(controller->state().isPlaying);
    gate->open();
}

} // namespace
} // namespace kazakh_songs_streams_test
