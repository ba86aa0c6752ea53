/*
 * Tests how a picked video is turned into thumbnails and a smaller upload by running ffmpeg as a
 * child process. Most tests start a shell script in its place through the real process runner:
 * they set the script's fields, call write() to create it, pass its path as a candidate, and
 * afterwards read its log with runs() to compare the exact arguments. leftovers() then shows
 * whether temporary files remain. The last test uses an installed ffmpeg, if there is one, to show
 * that the same arguments work on a real clip.
 */
#include "app/platform/system/qt_process_runner.h"
#include "app/services/media/desktop_video_preparation.h"
#include "app/utils/errors/user_error.h"
#include "engine/private_temp_dir.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace desktop_video_preparation_test {
namespace {

// A stand-in ffmpeg: a shell script that logs its arguments (one run a line, tab-separated), answers "-version"
// with its exit code, writes "frame-<time>" for a frame unless the time is listed as failing, and writes a
// compressed output of the given size with the given exit code.
struct FakeFfmpeg {
    // Must stay above path and log, whose initialisers use it. Its destructor removes the
    // directory with the scripts and the log.
    QTemporaryDir folder;
    QString path = folder.filePath(u"ffmpeg"_s);
    QString log = folder.filePath(u"argv.log"_s);
    int versionCode = 0;
    QStringList failingTimes;
    int transcodeCode = 0;
    int transcodeSize = 3;

    // The current field values are written into the script's text, so a field changed later has no
    // effect until write() is called again. Scripts written under different names share one log.
    QString write(const QString &name = u"ffmpeg"_s)
    {
        const QString script = folder.filePath(name);
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        QString fails;
        // Each failing time becomes a branch ahead of the catch-all one: 2.40 gives "2.40) exit
        // 1;;", which ends the run before a frame is written.
        for (const QString &time : failingTimes)
            fails += u"    "_s + time + u") exit 1;;\n"_s;
        // The loop leaves the last argument in out, which is where ffmpeg takes its output path.
        // "-ss" second and "-i" fourth mark a frame run; other runs fall through to the compressed
        // output. The arguments are logged first, so failing runs are logged too. The
        // multi-argument arg() fills the numbered places in one pass, so a percent sign in the log
        // path is not taken for another place.
        file.write(QStringLiteral(R"(#!/bin/sh
for a in "$@"; do printf '%s\t' "$a"; done >> '%1'
printf '\n' >> '%1'
[ "$1" = "-version" ] && exit %2
for a in "$@"; do out="$a"; done
if [ "$4" = "-i" ] && [ "$2" = "-ss" ]; then
  case "$3" in
%3    *) printf 'frame-%s' "$3" > "$out"; exit 0;;
  esac
fi
head -c %4 /dev/zero > "$out"
exit %5
)")
                .arg(log, QString::number(versionCode), fails, QString::number(transcodeSize),
                    QString::number(transcodeCode))
                .toUtf8());
        // Closing flushes the buffered text, so the script is whole before a process starts it.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

    QList<QStringList> runs() const
    {
        QFile file(log);
        file.open(QIODevice::ReadOnly);
        QList<QStringList> lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList arguments = QString::fromUtf8(line).split(u'\t');
            // The script prints a tab after each argument, so "a, tab, b, tab" splits into "a",
            // "b" and an empty string, which is dropped here.
            arguments.removeLast();
            lines.append(arguments);
        }
        return lines;
    }
};

QStringList leftovers()
{
    return QDir(privateTempDir()).entryList({u"video_*"_s}, QDir::Files);
}

class DesktopVideoPreparationTest : public testing::Test {
protected:
    DesktopVideoPreparation make(QStringList candidates)
    {
        return DesktopVideoPreparation({runner, clock, std::move(candidates)});
    }

    // The content is filler, since the script never reads it; the size matters, because the
    // compressed file is compared with it.
    PickedMediaFile video(qint64 size, const QString &name = u"clip.MOV"_s)
    {
        const QString path = media.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(size, 'v'));
        return {path, name, {}};
    }

    FakeClock clock;
    std::shared_ptr<ProcessRunner> runner = std::make_shared<QtProcessRunner>();
    QTemporaryDir media;
    FakeFfmpeg ffmpeg;
};

TEST(DesktopVideoPreparationPositions, FollowTheLengthAndKeepTimesApart)
{
    using std::chrono::milliseconds;
    // The times are 8, 24, 42, 60 and 78 percent of the length, and an unknown length gives the
    // times of a 12 second video (0.08 * 12 = 0.96). Times too close to the one kept before are
    // left out: at half a second 0.12 and 0.30 go, being 0.08 and 0.09 after 0.04 and 0.21. At a
    // tenth of a second just the first remains.
    const struct {
        const char *name;
        milliseconds duration;
        QList<double> times;
    } rows[] = {
        {"tenSeconds", milliseconds(10000), {0.8, 2.4, 4.2, 6.0, 7.8}},
        {"unknown", milliseconds(0), {0.96, 2.88, 5.04, 7.2, 9.36}},
        {"halfSecond", milliseconds(500), {0.04, 0.21, 0.39}},
        {"tenthOfASecond", milliseconds(100), {0.008}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<double> times = DesktopVideoPreparation::buildThumbnailPositions(row.duration);
        ASSERT_EQ(times.size(), row.times.size());
        for (qsizetype i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], row.times[i], 1e-9);
    }
}

// The extension is matched whatever its case, and an empty name counts as mp4. mp4Name() replaces
// the last extension and leaves a name without one as it is.
TEST(DesktopVideoPreparationNames, MimeTypeAndMp4Name)
{
    EXPECT_EQ(DesktopVideoPreparation::guessVideoMimeType(u"A.WEBM"_s), u"video/webm"_s);
    EXPECT_EQ(DesktopVideoPreparation::guessVideoMimeType(u"a.mov"_s), u"video/quicktime"_s);
    EXPECT_EQ(DesktopVideoPreparation::guessVideoMimeType(u"a.mkv"_s), u"video/x-matroska"_s);
    EXPECT_EQ(DesktopVideoPreparation::guessVideoMimeType({}), u"video/mp4"_s);
    EXPECT_EQ(DesktopVideoPreparation::mp4Name(u"clip.MOV"_s), u"clip.mp4"_s);
    EXPECT_EQ(DesktopVideoPreparation::mp4Name(u"a.b.webm"_s), u"a.b.mp4"_s);
    EXPECT_EQ(DesktopVideoPreparation::mp4Name(u"clip"_s), u"clip"_s);
}

TEST_F(DesktopVideoPreparationTest, FindsTheFirstCandidateThatAnswersTheVersion)
{
    ffmpeg.versionCode = 1;
    const QString refusing = ffmpeg.write(u"refusing"_s);
    ffmpeg.versionCode = 0;
    const QString working = ffmpeg.write();
    const QString missing = media.filePath(u"no-such-ffmpeg"_s);
    EXPECT_EQ(runTask(clock, make({missing, refusing, working}).findFfmpegExecutable()), working);
    EXPECT_EQ(runTask(clock, make({missing, refusing}).findFfmpegExecutable()), std::nullopt);
}

TEST_F(DesktopVideoPreparationTest, TakesFramesAtTheTimesAndSkipsFailedRuns)
{
    // Written with two decimals because the script compares text: "2.4" would not match the "2.40"
    // it receives.
    ffmpeg.failingTimes = {u"2.40"_s, u"6.00"_s};
    DesktopVideoPreparation preparation = make({ffmpeg.write()});
    const PickedMediaFile picked = video(100);
    const QList<QByteArray> frames
        = runTask(clock, preparation.generateThumbnails(picked, std::chrono::milliseconds(10000)));
    // A failed time leaves no gap or empty frame in the result, so the list can be shorter than
    // the list of times.
    EXPECT_EQ(frames, (QList<QByteArray> {"frame-0.80", "frame-4.20", "frame-7.80"}));
    const QList<QStringList> runs = ffmpeg.runs();
    // One version check, then five frame runs, of which two fail; a failure does not stop the runs
    // after it.
    ASSERT_EQ(runs.size(), 6);
    EXPECT_EQ(runs[0], QStringList {u"-version"_s});
    QStringList times;
    for (qsizetype i = 1; i < runs.size(); ++i) {
        ASSERT_EQ(runs[i].size(), 12);
        // With "-ss" ahead of "-i", ffmpeg seeks in the input instead of decoding everything up to
        // the time. Index 2 holds the time and index 11 the output file.
        EXPECT_EQ(runs[i].mid(0, 2), (QStringList {u"-y"_s, u"-ss"_s}));
        EXPECT_EQ(runs[i].mid(3, 8), (QStringList {u"-i"_s, picked.path, u"-frames:v"_s, u"1"_s, u"-vf"_s,
                                         u"scale=640:-1"_s, u"-q:v"_s, u"2"_s}));
        EXPECT_TRUE(runs[i][11].startsWith(privateTempDir()));
        times.append(runs[i][2]);
    }
    EXPECT_EQ(times, (QStringList {u"0.80"_s, u"2.40"_s, u"4.20"_s, u"6.00"_s, u"7.80"_s}));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(DesktopVideoPreparationTest, CompressesIntoASmallerMp4)
{
    // 40 bytes against the picked 100, so the compressed file is worth sending.
    ffmpeg.transcodeSize = 40;
    DesktopVideoPreparation preparation = make({ffmpeg.write()});
    const PickedMediaFile picked = video(100);
    PreparedVideoUploadPayload payload = runTask(clock, preparation.prepareUploadPayload(picked));
    const QStringList run = ffmpeg.runs().last();
    ASSERT_EQ(run.size(), 18);
    // A height of -2 keeps the proportions and rounds to an even number, which libx264 needs for
    // the usual 4:2:0 video. "+faststart" moves the index to the front of the file, so playback
    // can begin before the download ends.
    EXPECT_EQ(run.mid(0, 17),
        (QStringList {u"-y"_s, u"-i"_s, picked.path, u"-vf"_s, u"scale=1280:-2:force_original_aspect_ratio=decrease"_s,
            u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"veryfast"_s, u"-crf"_s, u"28"_s, u"-c:a"_s, u"aac"_s, u"-b:a"_s,
            u"128k"_s, u"-movflags"_s, u"+faststart"_s}));
    EXPECT_EQ(payload.fileName, u"clip.mp4"_s);
    ASSERT_TRUE(payload.tempFilePath);
    EXPECT_EQ(payload.filePath, run[17]);
    EXPECT_EQ(QFileInfo(payload.filePath).size(), 40);
    // The caller owns the temporary file until this call, which deletes it.
    payload.dispose();
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(DesktopVideoPreparationTest, AnUselessOrFailedCompressionSendsThePickedFile)
{
    // The output must be strictly smaller than the 100 bytes picked and not empty. The "failed"
    // row writes a small enough file, but exit code 1 rules it out. In each case the temporary
    // output is deleted and the original name is kept.
    const struct {
        const char *name;
        int size;
        int code;
    } rows[] = {{"sameSize", 100, 0}, {"larger", 150, 0}, {"empty", 0, 0}, {"failed", 10, 1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ffmpeg.transcodeSize = row.size;
        ffmpeg.transcodeCode = row.code;
        DesktopVideoPreparation preparation = make({ffmpeg.write()});
        const PickedMediaFile picked = video(100);
        const PreparedVideoUploadPayload payload = runTask(clock, preparation.prepareUploadPayload(picked));
        EXPECT_EQ(payload.filePath, picked.path);
        EXPECT_EQ(payload.fileName, u"clip.MOV"_s);
        EXPECT_EQ(payload.tempFilePath, std::nullopt);
        EXPECT_TRUE(leftovers().isEmpty());
    }
    DesktopVideoPreparation preparation = make({ffmpeg.write()});
    EXPECT_THROW(runTask(clock, preparation.prepareUploadPayload({})), UserError);
}

TEST_F(DesktopVideoPreparationTest, APickWithoutAPathIsStagedUntilTheLeftoversGo)
{
    DesktopVideoPreparation preparation = make({});
    // With bytes but no path, the bytes are written to a temporary file that keeps the extension.
    // Finding no ffmpeg does not matter here, so the list of candidates is empty.
    const std::optional<QString> staged = preparation.resolveVideoPath({{}, u"a.mov"_s, "bytes"});
    ASSERT_TRUE(staged);
    EXPECT_TRUE(staged->startsWith(privateTempDir()));
    EXPECT_TRUE(staged->endsWith(u".mov"_s));
    EXPECT_TRUE(QFile::exists(*staged));
    preparation.removeLeftovers();
    EXPECT_FALSE(QFile::exists(*staged));
    EXPECT_EQ(preparation.resolveVideoPath({}), std::nullopt);
}

TEST_F(DesktopVideoPreparationTest, DebiansFfmpegTakesRealFrames)
{
    const QString system = QStandardPaths::findExecutable(u"ffmpeg"_s);
    if (system.isEmpty())
        GTEST_SKIP() << "no ffmpeg on this machine";
    const QString clip = media.filePath(u"clip.mp4"_s);
    ASSERT_EQ(QProcess::execute(system,
                  {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=2:size=320x180:rate=10"_s,
                      u"-pix_fmt"_s, u"yuv420p"_s, clip}),
        0);
    DesktopVideoPreparation preparation = make(DesktopVideoPreparation::defaultFfmpegCandidates());
    const QList<QByteArray> frames
        = runTask(clock, preparation.generateThumbnails({clip, u"clip.mp4"_s, {}}, std::chrono::milliseconds(2000)));
    // At two seconds the times are 0.16, 0.48, 0.84, 1.20 and 1.56, far enough apart for all five
    // to be kept.
    ASSERT_EQ(frames.size(), 5);
    QImage frame;
    ASSERT_TRUE(frame.loadFromData(frames[2], "JPEG"));
    // The clip is 320 wide, so the scale filter also enlarges small videos.
    EXPECT_EQ(frame.width(), 640);
    EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace
} // namespace desktop_video_preparation_test
