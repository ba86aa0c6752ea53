/*
 * Runs the audio page with the real HTTP client, stream relay and Qt audio player against a test
 * server that stops partway through its answer, then deletes the page while the load is pending.
 * The controller gets a relay address for the file, the player reads from it, and the relay
 * fetches from the server. The test watches both ends: whether the load coroutine finished and
 * which relay addresses were closed.
 */
#include "app/controllers/media/audio_watch_controller.h"
#include "app/models/media/media_progress_entry.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/players/media_stream_relay.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/media/audio_watch_screen.h"
#include "app/services/media/media_progress_service.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace audio_watch_screen_test {
namespace {

// Pumps events until the condition holds or 20 seconds have passed; a plain sleep would stall the
// work that needs this thread's event loop. The condition is asked once more at the end, so one
// met during the last pump still counts.
bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The back button pressed while the audio still loads: the page, its controller and its player go while the player's
// thread is inside the back end and the server holds the rest of the file. The load's waits end, the relay path
// goes, and nothing reads the gone player (the sanitized build once reported exactly that read).
TEST(AudioWatchScreenTest, LeavingThePageWhileItsAudioLoadsEndsTheLoadQuietly)
{
    QTemporaryDir folder;
    const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / "summary.wav";
    writePcm16Wav(path, pcm16Tone(2.0, 22050), 22050);
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();

    BackendStandIn standIn;
    const auto gate = std::make_shared<StandInGate>();
    StandInAnswer held;
    // The two pieces together are the whole file. Counting from zero, piece 1 is everything after
    // the first 44 bytes, and that is where the server waits for the gate.
    held.pieces = {wav.left(44), wav.mid(44)}; // the header, then the server holds the rest back
    held.headers.set("Content-Type", "audio/wav");
    held.gate = gate;
    held.holdAtPiece = 1;
    const QString route = u"/uploads/media/Абай жолы.wav"_s;
    standIn.route("GET", route, held);
    const HttpClientOptions options = standIn.clientOptions();
    SystemClock relayClock;
    MediaStreamRelay relay(relayClock, {[options] { return std::make_unique<QtHttpClient>(options); }, QString()});

    // Both records are shared because the load can end after the page and its dependencies are
    // gone; the callbacks hold their own references.
    auto loadEnded = std::make_shared<bool>(false);
    auto closed = std::make_shared<QStringList>();
    MediaStreamRelay *relaying = &relay;
    AudioWatchController::Dependencies deps {
        .authToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        .isAppOrigin = [](const QUrl &) { return false; },
        .migrateLegacyAppUrl = [](QString url) { return url.trimmed(); },
        .playbackHeaders = [](QUrl, std::optional<QString>) -> QCoro::Task<HttpHeaders> { co_return HttpHeaders {}; },
        .probeLoad = [loadEnded](QUrl, HttpHeaders, std::function<QCoro::Task<>()> loader) -> QCoro::Task<> {
            // A lambda's captures live in the closure, not in the coroutine frame. The closure
            // goes with the page while this coroutine is suspended, so the flag is copied into the
            // frame before the first await.
            const std::shared_ptr<bool> ended = loadEnded;
            try {
                co_await loader();
            } catch (...) {
                *ended = true;
                // The flag is set on failure too, and the exception goes on to the caller, so
                // recording the end does not hide the error.
                throw;
            }
            *ended = true;
        },
        .streamAddress = [relaying](QUrl url, HttpHeaders headers) { return relaying->open(url, std::move(headers)); },
        .closeStream =
            [relaying, closed](QUrl address) {
                closed->append(address.toString());
                relaying->close(address);
            },
        .loadEntry = [](QString, QString) -> QCoro::Task<std::optional<MediaProgressEntry>> { co_return std::nullopt; },
        .saveProgress = [](MediaProgressUpdate) -> QCoro::Task<> { co_return; },
        .reportCompletion = [](QString, qint64) -> QCoro::Task<bool> { co_return true; },
        .dispose = {},
    };
    AudioWatchOpening opening;
    opening.mediaId = u"m1"_s;
    opening.title = u"Абай жолы"_s;
    opening.audioUrl = standIn.url(route).toString();
    auto *screen = new AudioWatchScreen(std::move(deps), std::make_unique<QtAudioPlayer>(relayClock), opening, {});
    screen->show();
    // Without this wait the page could be deleted before any request was made, and the test would
    // prove nothing about a load in progress.
    ASSERT_TRUE(waitFor([&] { return gate->isReached(); })) << "the player's request reached the server";
    EXPECT_TRUE(screen->controller().isLoading());
    delete screen; // the back button
    EXPECT_TRUE(waitFor([&] { return *loadEnded; })) << "the load's wait ended with its page";
    // The count is exact: the address must be closed, and closed only once.
    EXPECT_EQ(closed->size(), 1) << "the relay path went with the page";
    // The rest of the file is released only after the page is gone, and the events are run here so
    // that a late delivery would show up inside this test.
    gate->open();
    runPendingEvents();
}

} // namespace
} // namespace audio_watch_screen_test
