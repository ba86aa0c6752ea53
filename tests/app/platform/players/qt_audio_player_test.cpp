#include "app/platform/players/qt_audio_player.h"
#include "app/platform/system/system_clock.h"
#include "app/utils/async/operation_cancelled.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A mono 16-bit WAV of a quiet tone, the kind of clip read-aloud plays.
bool writeToneWav(const QString &path, int milliseconds)
{
    constexpr std::uint32_t rate = 24000;
    writePcm16Wav(path.toStdString(), pcm16Tone(milliseconds / 1000.0, rate, 1, 440, 3000), rate);
    return QFile::exists(path);
}

} // namespace

// A clip's file name as users give it: Cyrillic with a space, and the characters an address escapes ('%', '#').
TEST(QtAudioPlayer, LoadsALocalFileWhateverItsName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SystemClock clock;
    RunTaskOptions patient;
    patient.quietLimit = std::chrono::seconds(20);
    QtAudioPlayer player(clock);
    for (const QString &name : {u"clip.wav"_s, u"Абай жолы.wav"_s, u"50% #1.wav"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder.filePath(name);
        ASSERT_TRUE(writeToneWav(path, 500));
        std::optional<std::chrono::milliseconds> duration;
        EXPECT_NO_THROW(duration = runTask(clock, player.setFilePath(path), patient));
        ASSERT_TRUE(duration);
        EXPECT_NEAR(double(duration->count()), 500.0, 30.0);
    }
    runTask(clock, player.dispose(), patient);
    runPendingEvents();
}

// Read-aloud replaces a clip still loading (a stop, a new speed, the next chunk): the first wait then sees two
// status changes in one turn, and must be resumed once only, never after its frame is gone.
TEST(QtAudioPlayer, ASourceReplacedWhileLoadingEndsBothWaitsOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString first = folder.filePath(QStringLiteral("first.wav"));
    const QString second = folder.filePath(QStringLiteral("second.wav"));
    ASSERT_TRUE(writeToneWav(first, 300));
    ASSERT_TRUE(writeToneWav(second, 600));
    SystemClock clock;
    RunTaskOptions patient;
    patient.quietLimit = std::chrono::seconds(20);

    QtAudioPlayer player(clock);
    for (int round = 0; round < 5; ++round) {
        QCoro::Task<std::optional<std::chrono::milliseconds>> replaced = player.setFilePath(first);
        QCoro::Task<> stopping = player.stop(); // done at once, in this turn
        const std::optional<std::chrono::milliseconds> duration = runTask(clock, player.setFilePath(second), patient);
        ASSERT_TRUE(duration);
        EXPECT_NEAR(double(duration->count()), 600.0, 30.0);
        runTask(clock, std::move(replaced), patient); // ends too, with whatever source is loaded by then
        runTask(clock, player.stop(), patient);
        runPendingEvents();
    }
    runTask(clock, player.dispose(), patient);
    runPendingEvents();
}

// A page closed while its sound loads disposes or destroys its player mid-wait: the wait ends, quietly, and reads
// nothing of the player after that (AddressSanitizer once caught a read of the freed Qt player here).
TEST(QtAudioPlayer, AWaitEndsQuietlyWhenThePlayerGoesWhileItsSourceLoads)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString clip = folder.filePath(QStringLiteral("clip.wav"));
    ASSERT_TRUE(writeToneWav(clip, 400));
    SystemClock clock;
    RunTaskOptions patient;
    patient.quietLimit = std::chrono::seconds(20);
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "disposed");
        auto player = std::make_unique<QtAudioPlayer>(clock);
        QCoro::Task<std::optional<std::chrono::milliseconds>> loading = player->setFilePath(clip);
        if (destroyed)
            player.reset();
        else
            runTask(clock, player->dispose(), patient);
        EXPECT_THROW(runTask(clock, std::move(loading), patient), OperationCancelled);
        player.reset();
        runPendingEvents();
    }
}
