#include "app/platform/qt_audio_player.h"
#include "app/platform/system_clock.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A mono 16-bit WAV of a quiet tone, the kind of clip read-aloud plays.
bool writeToneWav(const QString &path, int milliseconds)
{
    constexpr int rate = 24000;
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian(qint16(3000 * std::sin(2 * M_PI * 440 * i / rate)), pcm.data() + 2 * i);
    QByteArray wav;
    const auto u32 = [&wav](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 4);
    };
    const auto u16 = [&wav](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 2);
    };
    wav.append("RIFF");
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav + pcm) == wav.size() + pcm.size();
}

} // namespace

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

    QtAudioPlayer player;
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
