/*
 * Opens small video files with QtVideoPlayer on the real Qt Multimedia back end and checks the
 * shape, the length and the failures it reports. Tests that need a valid clip have one written
 * first and skip when ffmpeg is missing. A player's properties are read only after its initialize
 * task has been run to the end; the last test instead takes the player away while that task is
 * still waiting.
 */
#include "app/platform/players/media_player_error.h"
#include "app/platform/players/qt_video_player.h"
#include "app/platform/system/system_clock.h"
#include "tests/support/one_second_video.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

RunTaskOptions patientWithTheDecoder()
{
    // Used for the waits that depend on the decoder; dispose runs with the default limits.
    RunTaskOptions options;
    options.quietLimit = std::chrono::seconds(20);
    return options;
}

TEST(QtVideoPlayerTest, OpensAVideoFileThroughQtMultimedia)
{
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
        GTEST_SKIP() << "the ffmpeg program is not installed";
    QTemporaryDir folder;
    const QString path = folder.filePath(u"one-second.mp4"_s);
    ASSERT_TRUE(writeOneSecondVideo(path));

    SystemClock clock;
    QtVideoPlayer player(QUrl::fromLocalFile(path));
    runTask(clock, player.initialize(), patientWithTheDecoder());
    EXPECT_NEAR(player.aspectRatio(), 2.0, 0.01); // read from the file, not the 16:9 default
    EXPECT_FALSE(player.isPlaying()); // never starts by itself
    runTask(clock, player.dispose());
    // The player object still exists after dispose but must have let go of its picture.
    EXPECT_TRUE(player.currentFrame().isNull());
}

// A file name as users give it: Cyrillic with a space, and the characters an address escapes ('%', '#').
TEST(QtVideoPlayerTest, OpensALocalFileWhateverItsName)
{
    if (!hasFfmpegProgram())
        GTEST_SKIP() << "the ffmpeg program is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SystemClock clock;
    for (const QString &name : {u"summary.mp4"_s, u"Абай жолы.mp4"_s, u"50% #1.mp4"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder.filePath(name);
        ASSERT_TRUE(writeOneSecondVideo(path));
        // fromLocalFile keeps '#' and '%' as part of the path; parsed as an address, "50% #1.mp4"
        // would lose everything after '#' as a fragment.
        QtVideoPlayer player(QUrl::fromLocalFile(path));
        EXPECT_NO_THROW(runTask(clock, player.initialize(), patientWithTheDecoder()));
        EXPECT_NEAR(player.aspectRatio(), 2.0, 0.01);
        // Accepts 850 to 1150 ms, as a container's length need not be exactly one second.
        EXPECT_NEAR(double(player.duration().count()), 1000.0, 150.0);
        runTask(clock, player.dispose());
    }
}

TEST(QtVideoPlayerTest, AFileWithoutVideoFailsToInitialise)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"not-a-video.mp4"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists and is not empty, so the failure has to come from its content.
    file.write(QByteArray(4096, 'x'));
    file.close();
    SystemClock clock;
    QtVideoPlayer player(QUrl::fromLocalFile(path));
    EXPECT_ANY_THROW(runTask(clock, player.initialize(), patientWithTheDecoder()));
}

} // namespace

// A page closed while its video opens disposes or destroys the player mid-wait: the wait ends with a failure and
// reads nothing of the player after that.
TEST(QtVideoPlayerTest, AnOpeningEndsWhenThePlayerGoesMidway)
{
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
        GTEST_SKIP() << "the ffmpeg program is not installed";
    QTemporaryDir folder;
    const QString path = folder.filePath(u"one-second.mp4"_s);
    ASSERT_TRUE(writeOneSecondVideo(path));
    SystemClock clock;
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "disposed");
        auto player = std::make_unique<QtVideoPlayer>(QUrl::fromLocalFile(path));
        // Starts at the call and is left waiting, so the player goes while the task is suspended.
        QCoro::Task<> opening = player->initialize();
        if (destroyed)
            player.reset();
        else
            runTask(clock, player->dispose());
        EXPECT_THROW(runTask(clock, std::move(opening), patientWithTheDecoder()), MediaPlayerError);
        // Does nothing in the destroyed round; in the other it frees the disposed player before
        // the leftover events run.
        player.reset();
        runPendingEvents();
    }
}
