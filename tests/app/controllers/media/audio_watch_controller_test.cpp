/*
 * Plays an audio item through a fake player and recording dependencies, and checks what is
 * resumed, saved, reported and closed. make() builds a controller and runs its loading to the end;
 * a test then feeds events through player and calls settle() so that the coroutines they start can
 * run. Calls land in log, saved, closed and the two counters. These belong to the fixture and
 * outlast a controller, so a test that calls make() again must reset what it counts.
 */
#include "app/controllers/media/audio_watch_controller.h"
#include "app/models/media/media_progress_entry.h"
#include "app/services/media/media_progress_service.h"
#include "app/services/media/media_stream_access_probe.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace audio_watch_controller_test {
namespace {

const QString kRelayed = u"http://127.0.0.1:9/s/relayed.mp3"_s;

QCoro::Task<std::optional<QString>> answerToken()
{
    co_return u"tok"_s;
}

QCoro::Task<HttpHeaders> answerAudioHeaders(QUrl, std::optional<QString> token)
{
    HttpHeaders headers;
    if (token)
        headers.set("Authorization", "Bearer " + token->toUtf8());
    co_return headers;
}

// No seconds means that nothing was saved for this media; otherwise only the position is filled
// in.
QCoro::Task<std::optional<MediaProgressEntry>> answerEntry(std::optional<qint64> seconds)
{
    if (!seconds)
        co_return std::nullopt;
    MediaProgressEntry entry;
    entry.positionSeconds = *seconds;
    co_return entry;
}

// The update is appended before the coroutine could suspend, and QCoro tasks start when called, so
// a save is visible as soon as it is asked for.
QCoro::Task<> recordUpdate(std::shared_ptr<QList<MediaProgressUpdate>> saved, MediaProgressUpdate update)
{
    saved->append(update);
    co_return;
}

QCoro::Task<bool> answerReport(bool reported)
{
    co_return reported;
}

// Runs the loader; a failed one is explained as the probe would for a server that answers 403.
QCoro::Task<> refusingProbe(std::function<QCoro::Task<>()> loader)
{
    // Only the fact of the failure is kept: the loader's own exception is dropped and the denial
    // takes its place once the handler has ended. An exception not derived from std::exception
    // would pass through unchanged.
    bool failed = false;
    try {
        co_await loader();
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed)
        throw MediaStreamAccessDeniedException(MediaStreamAccessIssue {MediaAccessKind::forbidden});
}

class AudioWatchControllerTest : public testing::Test {
protected:
    // Each call replaces the controller and with it the player, so a player pointer kept from
    // before is dead afterwards. The saved position and streamOpens are fixed here, while
    // reportSucceeds is read at each report.
    void make(std::optional<qint64> savedSeconds = std::nullopt, bool streamOpens = true)
    {
        auto owned = std::make_unique<FakeAudioPlayer>(log);
        player = owned.get();
        AudioWatchController::Dependencies deps {
            .authToken = answerToken,
            .isAppOrigin = [](const QUrl &url) { return url.host() == u"zelmora.kz"_s; },
            .migrateLegacyAppUrl = [](QString url) { return url.trimmed(); },
            .playbackHeaders = answerAudioHeaders,
            .probeLoad =
                [this](QUrl, HttpHeaders, std::function<QCoro::Task<>()> loader) {
                    ++probes;
                    return refusingProbe(loader);
                },
            .streamAddress
            = [streamOpens](
                  QUrl, HttpHeaders) { return streamOpens ? std::optional<QUrl>(QUrl(kRelayed)) : std::nullopt; },
            .closeStream = [this](QUrl address) { closed << address.toString(); },
            .loadEntry = [savedSeconds](QString, QString) { return answerEntry(savedSeconds); },
            .saveProgress = [this](MediaProgressUpdate update) { return recordUpdate(saved, std::move(update)); },
            .reportCompletion =
                [this](QString, qint64) {
                    ++reports;
                    return answerReport(reportSucceeds);
                },
            .dispose = {},
        };
        AudioWatchOpening opening;
        opening.mediaId = u"m7"_s;
        opening.title = u"Абай жолы"_s;
        opening.audioUrl = u"https://zelmora.kz/api/mediafile/7/stream"_s;
        controller = std::make_unique<AudioWatchController>(std::move(deps), std::move(owned), opening);
        controller->start();
        runTask(clock, controller->settle());
    }

    // One turn of the event loop with no fake time passing; controller->settle() is used where the
    // controller's own work has to end.
    void settle() { runTask(clock, clock.delay(0ms)); }

    QList<qint64> savedSeconds() const
    {
        QList<qint64> seconds;
        for (const MediaProgressUpdate &update : *saved)
            seconds << update.positionSeconds;
        return seconds;
    }

    FakeClock clock;
    // Shared with each player made, so calls pile up across make() and stay readable after a
    // player is gone.
    std::shared_ptr<FakeAudioPlayer::Log> log = std::make_shared<FakeAudioPlayer::Log>();
    FakeAudioPlayer *player = nullptr;
    std::shared_ptr<QList<MediaProgressUpdate>> saved = std::make_shared<QList<MediaProgressUpdate>>();
    int reports = 0;
    int probes = 0;
    QStringList closed;
    bool reportSucceeds = true;
    // Declared last and so destroyed first: the dependencies capture the fixture and may still
    // write to the members above while the controller goes.
    std::unique_ptr<AudioWatchController> controller;
};

TEST_F(AudioWatchControllerTest, ResumesOnlyPastTwoSecondsAndKnowsTheLengthTheStreamGaveWhileLoading)
{
    log->reportedDuration = std::optional<std::chrono::milliseconds>(600s);
    make(2);
    EXPECT_EQ(controller->duration(), 600s);
    // The calls are joined so that a seek to whatever position is found. This has to come before
    // make(3), which adds its own seek to the same log.
    EXPECT_FALSE(log->calls.join(u","_s).contains(u"seek"_s));
    EXPECT_TRUE(log->calls.contains(u"play"_s));
    EXPECT_FALSE(controller->isLoading());
    make(3);
    EXPECT_TRUE(log->calls.contains(u"seek 3000"_s));
    EXPECT_EQ(controller->lastSavedSecond(), 3);
}

TEST_F(AudioWatchControllerTest, SavesAboutEveryFiveSecondsAndTheLastSecondAlways)
{
    make();
    player->reportDuration(600s);
    settle();
    // The gap is measured in playback seconds, as the clock stands still here: 12 and 14 are too
    // near to 10, and 15 is five on. With a length of 100 s below, 98 is skipped as three after
    // 95, but 99 is saved after only four because it is the last second.
    for (const auto position : {10s, 12s, 14s, 15s}) {
        player->reportPosition(position);
        settle();
    }
    EXPECT_EQ(savedSeconds(), (QList<qint64> {10, 15}));
    EXPECT_EQ(saved->first().courseId, u"uploaded-audio"_s);
    EXPECT_EQ(saved->first().contentId, u"m7"_s);

    saved->clear();
    player->reportDuration(100s);
    settle();
    for (const auto position : {95s, 98s, 99s}) {
        player->reportPosition(position);
        settle();
    }
    EXPECT_EQ(savedSeconds(), (QList<qint64> {95, 99}));
    EXPECT_TRUE(saved->first().isCompleted); // 95 % counts as finished

    saved->clear();
    player->reportPosition(100s - 1500ms); // a second after the last save, but hidden: saved at once
    controller->applicationHidden();
    // The position of 98.5 s is stored as 98, with the fraction dropped, and no settle() is needed
    // to see it.
    EXPECT_EQ(savedSeconds(), (QList<qint64> {98}));
}

TEST_F(AudioWatchControllerTest, AFailedCompletionReportIsTriedAgainAtTheNextEnd)
{
    const struct {
        const char *name;
        bool succeeds;
        int reports;
    } rows[] = {{"failing", false, 2}, {"working", true, 1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        reports = 0;
        reportSucceeds = row.succeeds;
        make();
        player->reportDuration(100s);
        settle();
        // The player ends twice. A failed report leaves the completion open, so the second end
        // reports again and makes two; after a successful one the second end stays silent.
        for (int end = 0; end < 2; ++end) {
            player->reportCompleted();
            settle();
            runTask(clock, controller->settle());
        }
        EXPECT_EQ(reports, row.reports);
        EXPECT_EQ(controller->position(), 100s);
    }
}

// An address the relay refuses is never asked for (the probe would have sent the session to it); a stream the
// server refuses is explained. Either way the relay path, which holds the session headers, goes with the load.
TEST_F(AudioWatchControllerTest, ARefusedStreamShowsWhyInsteadOfTheControls)
{
    const struct {
        const char *name;
        bool relayOpens;
        int probes;
        QString error;
        QStringList closed;
    } rows[] = {
        {"relayRefuses", false, 0, u"Бұл медианың сілтемесін ашу мүмкін емес."_s, {}},
        {"serverRefuses", true, 1, u"Бұл медиаға рұқсат жоқ. Курсқа тіркелу күйін тексеріңіз."_s, {kRelayed}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        probes = 0;
        closed.clear();
        // Armed again for each row, since the row with the refusing relay never gets as far as
        // setUrl.
        log->failing = u"setUrl"_s;
        log->failuresLeft = 1;
        make(std::nullopt, row.relayOpens);
        EXPECT_FALSE(controller->isLoading());
        EXPECT_EQ(controller->errorText(), row.error);
        EXPECT_EQ(probes, row.probes);
        EXPECT_EQ(closed, row.closed);
        EXPECT_FALSE(log->calls.contains(u"play"_s));
    }
}

TEST_F(AudioWatchControllerTest, TheRelayPathGoesWithTheScreen)
{
    make();
    EXPECT_TRUE(closed.isEmpty()); // still playing
    controller->dispose();
    // A second dispose must not close the address again, so the list below holds it once.
    controller->dispose();
    EXPECT_EQ(closed, QStringList {kRelayed});
}

TEST_F(AudioWatchControllerTest, SeekingSavesAtOnceAndDoesNothingBeforeTheLength)
{
    make();
    // The argument is a fraction of the length, so without a length there is no target and nothing
    // is saved. With 600 s, 0.5 gives 300 s, or 300000 ms for the player, saved without regard to
    // the five second gap.
    runTask(clock, controller->seek(0.5));
    EXPECT_TRUE(saved->isEmpty());
    player->reportDuration(600s);
    settle();
    runTask(clock, controller->seek(0.5));
    EXPECT_TRUE(log->calls.contains(u"seek 300000"_s));
    EXPECT_EQ(savedSeconds(), (QList<qint64> {300}));
}

} // namespace
} // namespace audio_watch_controller_test
