/*
 * Checks the layers that probe, extract and remux video: one that runs ffmpeg as a child process,
 * one that calls a plug-in over a method channel, and a hybrid that chooses between them and falls
 * back from the second to the first. A shell script plays ffmpeg for the process layer. It logs
 * its arguments, and files placed beside it decide whether it fails, so a test sets up those
 * files, runs an operation and reads the log. Scripted objects play both layers for the hybrid,
 * and a last test sends a generated clip through the real ones.
 */
#include "engine/method_channel.h"
#include "plugins/zelmora_video_translate_plugin/native/zelmora_video_translate_plugin.h"
#include "plugins/zelmora_video_translate_plugin/src/desktop_ffmpeg_media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/hybrid_media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/native_media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"
#include "tests/support/captured_messages.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace media_tools_test {
namespace {

// An ffmpeg stand-in: logs each call's arguments (one a line, then "--"), answers "-version", reports the duration
// kept in "duration" when probing, writes half an output and fails when "half" exists, fails when an argument
// equals the text of "fail-on", else writes its last argument as the output file.
const char kFakeFfmpeg[] = R"sh(#!/bin/sh
dir=$(dirname "$0")
for a in "$@"; do printf '%s\n' "$a" >> "$dir/argv.log"; done
echo -- >> "$dir/argv.log"
if [ "$1" = "-version" ]; then echo "ffmpeg version 6.0-fake"; exit 0; fi
if [ "$1" = "-hide_banner" ]; then
  [ -f "$dir/duration" ] && echo "  Duration: $(cat "$dir/duration"), start: 0.000000" >&2
  exit 1
fi
if [ -f "$dir/half" ]; then
  for a in "$@"; do last="$a"; done
  echo half > "$last"
  exit 1
fi
if [ -f "$dir/fail-on" ]; then
  for a in "$@"; do [ "$a" = "$(cat "$dir/fail-on")" ] && exit 1; done
fi
for a in "$@"; do last="$a"; done
echo fake > "$last"
)sh";

// The start of every working call. Its first argument is "-y", which is how the script tells such
// a call from a probe, whose first argument is "-hide_banner".
const QStringList kPrefix {u"-y"_s, u"-hide_banner"_s, u"-loglevel"_s, u"error"_s};

// Keeps the script, its log and its control files in one temporary folder, which the script finds
// again from its own path. The folder goes away with this object, so it has to outlive the tools
// that run the script.
class FakeFfmpeg {
public:
    FakeFfmpeg()
    {
        QFile script(program());
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(kFakeFfmpeg);
        // Closed before it is ever run: Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        // The owner's execute bit is what lets the script start as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString program() const { return m_folder.filePath(u"ffmpeg"_s); }
    QString path(const QString &name) const { return m_folder.filePath(name); }
    // Opening this way empties the file first, so writing "fail-on" a second time replaces the
    // earlier word. The text is flushed when the file object goes out of scope, before the next
    // ffmpeg call can read it.
    void write(const QString &name, const QByteArray &text) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The argument lists of the calls after "-version", in order.
    QList<QStringList> calls() const
    {
        QFile log(path(u"argv.log"_s));
        QList<QStringList> calls;
        // There is no log until the script has run once, which means no calls and not an error.
        if (!log.open(QIODevice::ReadOnly))
            return calls;
        QStringList current;
        // A log of "-version", "--", "-y", "a.mp4", "--" gives one list, {"-y", "a.mp4"}. Each
        // argument takes one line, so one containing a line break would come back as two, and an
        // empty one would be lost.
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (line == "--") {
                // Only a call consisting of "-version" alone is dropped. Tests can then count
                // working calls without caring how often a candidate was tried.
                if (current != QStringList {u"-version"_s})
                    calls.append(current);
                current.clear();
            } else if (!line.isEmpty()) {
                current.append(QString::fromUtf8(line));
            }
        }
        return calls;
    }

private:
    QTemporaryDir m_folder;
};

template<typename T>
T run(QCoro::Task<T> task)
{
    // Static in a template, so there is one clock for each result type, and it keeps its state
    // from one call to the next.
    static FakeClock clock;
    RunTaskOptions options;
    // Child processes answer in real time; on a loaded machine a real encode takes a while.
    options.quietLimit = std::chrono::minutes(2);
    return runTask(clock, std::move(task), options);
}

class FfmpegToolsTest : public testing::Test {
protected:
    // Has to run before a test uses the tools, because extraction fails until a working ffmpeg has
    // been found. It collects the progress labels on the way.
    DesktopFfmpegMediaTools &ready()
    {
        run(tools.ensureReady(std::nullopt, [this](const ToolsProgress &report) { reports.append(report.label); }));
        return tools;
    }

    // Declared before the tools, whose initialiser asks it for paths. Members are destroyed in
    // reverse, so the script's folder also outlasts them.
    FakeFfmpeg fake;
    // The first candidate does not exist, so every test that calls ready() also passes over a
    // candidate that cannot be started.
    DesktopFfmpegMediaTools tools {{fake.path(u"missing"_s), fake.program()}};
    QStringList reports;
};

TEST_F(FfmpegToolsTest, UsesTheFirstCandidateThatAnswersAndFailsWithoutOne)
{
    // Two ways to be no use: the first path cannot be started, the second starts but exits with a
    // failure.
    DesktopFfmpegMediaTools none({fake.path(u"missing"_s), u"/bin/false"_s});
    try {
        run(none.ensureReady(std::nullopt, {}));
        ADD_FAILURE() << "no failure";
    } catch (const VideoDubToolException &failure) {
        EXPECT_EQ(failure.message(), u"Видео өңдеу құралы табылмады. Қолданбаны жаңартып, қайта көріңіз."_s);
    }
    // Without a tool, probing answers 0.0 and does not throw, while extraction throws. Its message
    // also differs from that of the failed preparation, so a caller can tell "not found" from "not
    // ready".
    EXPECT_EQ(run(none.probeDurationSeconds(u"v.mp4"_s)), 0.0);
    try {
        run(none.extractAudio(u"v.mp4"_s, u"a.wav"_s));
        ADD_FAILURE() << "no failure";
    } catch (const VideoDubToolException &failure) {
        EXPECT_EQ(failure.message(), u"Видео өңдеу құралы дайын емес. Қайта көріңіз."_s);
    }

    ready();
    EXPECT_EQ(tools.ffmpegPath(), fake.program());
    EXPECT_EQ(reports, QStringList {u"Жүйелік ffmpeg қолданылды"_s});
}

TEST_F(FfmpegToolsTest, PassesTheExactArgumentLists)
{
    ready();
    const QString out = fake.path(u"out.mp4"_s);
    // The marker goes before the extension because ffmpeg picks the container from the end of the
    // file name.
    const QString part = fake.path(u"out.part.mp4"_s);
    const QString wav = fake.path(u"x.wav"_s);
    // The blank in the path must survive: the name reaches ffmpeg as a single argument, with no
    // shell in between to split it.
    EXPECT_EQ(run(tools.extractAudio(u"/v/a b.mp4"_s, wav)), wav);
    run(tools.remux(u"in.mp4"_s, u"dub.wav"_s, out, {}));
    const QList<QStringList> calls = fake.calls();
    // One call each for extraction and remux. With an empty timeline the length of the video is
    // not needed, so no probe shows up, and the picture is copied without encoding.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0],
        (kPrefix
            + QStringList {
                u"-i"_s, u"/v/a b.mp4"_s, u"-vn"_s, u"-ac"_s, u"1"_s, u"-ar"_s, u"16000"_s, u"-f"_s, u"wav"_s, wav}));
    EXPECT_EQ(calls[1],
        (kPrefix
            + QStringList {u"-i"_s, u"in.mp4"_s, u"-i"_s, u"dub.wav"_s, u"-map"_s, u"0:v:0"_s, u"-map"_s, u"1:a:0"_s,
                u"-c:v"_s, u"copy"_s, u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"192k"_s, u"-shortest"_s, part}));
    // Written beside the target, then renamed over it.
    EXPECT_TRUE(QFileInfo::exists(out));
    EXPECT_FALSE(QFileInfo::exists(part));
}

TEST_F(FfmpegToolsTest, AFailedRunLeavesNothingUnderTheTargetsName)
{
    ready();
    // Makes the script write "half" into its last argument and then exit with 1, like an encoder
    // that dies midway. Probes are answered before that check, so the stretched row still gets its
    // 10 s.
    fake.write(u"half"_s, "");
    fake.write(u"duration"_s, "00:00:10.00");
    // 2 s of source against 3 s of dub, enough to force the path that rebuilds the picture.
    const DubSegment stretched {2000, 4000, 2000, 5000, 3000, {}, {}};
    const struct {
        const char *name;
        QString video;
        QList<DubSegment> timeline;
    } rows[] = {
        {"copied", u"in.mp4"_s, {}},
        {"transcodedTwice", u"in.webm"_s, {}},
        {"stretchedTwice", u"in.mp4"_s, {stretched}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A dubbed video of an earlier run stays as it was.
        const QString out = fake.path(QString::fromUtf8(row.name) + u".mp4"_s);
        fake.write(QString::fromUtf8(row.name) + u".mp4"_s, "earlier");
        // The three rows take different routes to the output: a plain copy, a transcode because of
        // the .webm name, and a stretch. Each has to fail with the same exception type.
        EXPECT_THROW(run(tools.remux(row.video, u"dub.wav"_s, out, row.timeline)), VideoDubToolException);
        QFile kept(out);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "earlier");
        // The partial file is removed too, so a failed run leaves neither a damaged result nor
        // litter beside it.
        EXPECT_FALSE(QFileInfo::exists(fake.path(QString::fromUtf8(row.name) + u".part.mp4"_s)));
    }
}

TEST_F(FfmpegToolsTest, TranscodesWebmToMp4WithLibx264ThenMpeg4)
{
    ready();
    const QString out = fake.path(u"out.mp4"_s);
    // The script fails any call that has this word among its arguments. The first attempt names
    // libx264 and fails; the second names mpeg4 and goes through.
    fake.write(u"fail-on"_s, "libx264");
    run(tools.remux(u"clip.WebM"_s, u"dub.wav"_s, out, {}));
    const QList<QStringList> calls = fake.calls();
    ASSERT_EQ(calls.size(), 2);
    // The mixed case of the name shows that the extension is compared without regard to case.
    // Everything but the codec options between head and tail must be the same in both attempts.
    const QStringList head {
        u"-i"_s, u"clip.WebM"_s, u"-i"_s, u"dub.wav"_s, u"-map"_s, u"0:v:0"_s, u"-map"_s, u"1:a:0"_s};
    const QStringList tail {u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"192k"_s, u"-shortest"_s, fake.path(u"out.part.mp4"_s)};
    EXPECT_EQ(calls[0],
        (kPrefix + head
            + QStringList {u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"veryfast"_s, u"-crf"_s, u"23"_s, u"-pix_fmt"_s,
                u"yuv420p"_s}
            + tail));
    EXPECT_EQ(calls[1], (kPrefix + head + QStringList {u"-c:v"_s, u"mpeg4"_s, u"-q:v"_s, u"4"_s} + tail));

    // Both encoders failing is the tool's failure, without ffmpeg's words.
    fake.write(u"fail-on"_s, "aac");
    try {
        run(tools.remux(u"clip.webm"_s, u"dub.wav"_s, out, {}));
        ADD_FAILURE() << "no failure";
    } catch (const VideoDubToolException &failure) {
        EXPECT_EQ(failure.message(), u"Видео файлын өңдеу сәтсіз."_s);
    }
}

TEST_F(FfmpegToolsTest, StretchesThePictureWhereTheDubIsLonger)
{
    ready();
    const QString out = fake.path(u"out.mp4"_s);
    // The stretch needs the full length to know where the last clip ends, which is why a probe
    // comes first in the log. Without a length there would be no graph.
    fake.write(u"duration"_s, "00:00:10.00");
    // 2 s of source speech dubbed in 3 s; a segment whose dub fits is left at normal speed.
    const DubSegment stretched {2000, 4000, 2000, 5000, 3000, {}, {}};
    // 2 s of source with a 1.5 s dub. Speeding the picture up would need a factor of 0.75, but the
    // factor stays at 1, so this span gets no clip of its own and joins the tail from 4 to 10 s.
    const DubSegment fits {6000, 8000, 6000, 7500, 0, {}, {}};
    // The segments are handed over in the wrong order, and the graph still has to follow the
    // source time.
    run(tools.remux(u"in.mp4"_s, u"dub.wav"_s, out, {fits, stretched}));
    const QList<QStringList> calls = fake.calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], (QStringList {u"-hide_banner"_s, u"-i"_s, u"in.mp4"_s}));
    // The clips must cover the source without gaps. 0 to 2 s runs at normal speed, 2 to 4 s is
    // slowed by 3000 / 2000 = 1.5, and the rest runs on normally, so the output lasts 2 + 3 + 6 =
    // 11 s.
    const QString graph = u"[0:v:0]trim=start=0.000:end=2.000,setpts=(PTS-STARTPTS)*1.000000000[v0];"
                          "[0:v:0]trim=start=2.000:end=4.000,setpts=(PTS-STARTPTS)*1.500000000[v1];"
                          "[0:v:0]trim=start=4.000:end=10.000,setpts=(PTS-STARTPTS)*1.000000000[v2];"
                          "[v0][v1][v2]concat=n=3:v=1:a=0[vout]"_s;
    // Filtering rules out copying the picture, so it is encoded with libx264. This list has no
    // "-shortest", unlike the two simpler forms of remux.
    EXPECT_EQ(calls[1],
        (kPrefix
            + QStringList {u"-i"_s, u"in.mp4"_s, u"-i"_s, u"dub.wav"_s, u"-filter_complex"_s, graph, u"-map"_s,
                u"[vout]"_s, u"-map"_s, u"1:a:0"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"veryfast"_s, u"-crf"_s,
                u"23"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"192k"_s, u"-movflags"_s,
                u"+faststart"_s, fake.path(u"out.part.mp4"_s)}));
    EXPECT_TRUE(QFileInfo::exists(out));
}

TEST(FfmpegStretchGraph, ClampsOverlapsToTheCursorAndNeedsAClip)
{
    const DubSegment first {1000, 3000, 0, 3000, 0, {}, {}};
    const DubSegment overlapping {2000, 4000, 3000, 6000, 0, {}, {}};
    // The second segment starts at 2000, but the source is used up to 3000, so only 1000 ms remain
    // for it. Its output span of 3000 ms is kept whole, which makes the factor 3000 / 1000 = 3 and
    // not 1.5.
    EXPECT_EQ(DesktopFfmpegMediaTools::stretchGraph({first, overlapping}, 5000),
        u"[0:v:0]trim=start=0.000:end=1.000,setpts=(PTS-STARTPTS)*1.000000000[v0];"
        "[0:v:0]trim=start=1.000:end=3.000,setpts=(PTS-STARTPTS)*1.500000000[v1];"
        "[0:v:0]trim=start=3.000:end=4.000,setpts=(PTS-STARTPTS)*3.000000000[v2];"
        "[0:v:0]trim=start=4.000:end=5.000,setpts=(PTS-STARTPTS)*1.000000000[v3];"
        "[v0][v1][v2][v3]concat=n=4:v=1:a=0[vout]"_s);
    // With a length of 0 no clip fits, and the answer is an empty string instead of a graph that
    // ffmpeg would reject.
    EXPECT_EQ(DesktopFfmpegMediaTools::stretchGraph({first}, 0), QString());
    // A server's dubbed span wider than 64 bits stretches by its length, not by a wrapped-round one.
    const DubSegment wide {0, 1000, -9'000'000'000'000'000'000, 9'000'000'000'000'000'000, 0, {}, {}};
    // The span is 18,000,000,000,000,000,000 ms, about twice what a signed 64-bit integer holds.
    // Divided by the 1000 ms of source it gives the factor in the graph, so the subtraction has to
    // be done in a wider type.
    EXPECT_EQ(DesktopFfmpegMediaTools::stretchGraph({wide}, 1000),
        u"[0:v:0]trim=start=0.000:end=1.000,setpts=(PTS-STARTPTS)*18000000000000000.000000000[v0];"
        "[v0]concat=n=1:v=1:a=0[vout]"_s);
}

TEST(FfmpegDuration, ReadsHoursMinutesAndFractionalSeconds)
{
    const struct {
        const char *name;
        QString report;
        double seconds;
    } rows[] = {{"minuteAndAHalf", u"Input #0\n  Duration: 00:01:05.50, start: 0"_s, 65.5},
        {"hours", u"Duration:01:00:00"_s, 3600.0}, {"none", u"Duration: N/A"_s, 0.0}};
    // 1 minute and 5.5 s make 65.5. The blank after the colon and the fraction may both be
    // missing, and a report without a readable time counts as 0, the same value as a probe with no
    // tool.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(DesktopFfmpegMediaTools::parseDuration(row.report), row.seconds);
    }
}

// Media tools that log what they were asked and answer or fail as told.
class ScriptedTools : public MediaTools {
public:
    QCoro::Task<> ensureReady(std::optional<VideoDubToolsManifest>, ToolsProgressCallback onProgress) override
    {
        // Logged before the failure is thrown, so a failed preparation is counted in the log as
        // well.
        calls.append(u"ensureReady"_s);
        // Counts down, so a value of 1 fails the first preparation and lets the second succeed.
        if (readyFailures > 0) {
            --readyFailures;
            throw VideoDubToolException(u"not ready"_s);
        }
        if (onProgress)
            onProgress({1.0, u"Құралдар дайын"_s});
        co_return;
    }
    QCoro::Task<double> probeDurationSeconds(QString videoPath) override
    {
        calls.append(u"probe "_s + videoPath);
        // A plain runtime error, not the tools' own exception type. The hybrid has to fall back on
        // this kind of failure too.
        if (fail)
            throw std::runtime_error("No implementation found for method probeDurationMs");
        co_return 4.0;
    }
    QCoro::Task<QString> extractAudio(QString videoPath, QString outPath) override
    {
        // Logs the output path as well, because the hybrid may change its extension before handing
        // the call on.
        calls.append(u"extract "_s + videoPath + u' ' + outPath);
        if (fail)
            throw std::runtime_error("Аудио бөлу сәтсіз");
        co_return outPath;
    }
    QCoro::Task<QString> remux(QString videoPath, QString, QString outPath, QList<DubSegment>) override
    {
        calls.append(u"remux "_s + videoPath);
        if (fail)
            throw std::runtime_error("Біріктіру сәтсіз");
        co_return outPath;
    }

    QStringList calls;
    // Fails probing, extraction and remux but not ensureReady, which has its own counter below.
    bool fail = false;
    int readyFailures = 0;
};

TEST(HybridMediaTools, HandsMatroskaWebmAndAviStraightToFfmpeg)
{
    auto native = std::make_unique<ScriptedTools>();
    auto ffmpeg = std::make_unique<ScriptedTools>();
    // Taken before the pointers are moved away. The objects stay where they are and belong to the
    // hybrid from then on, so these references hold for as long as it lives.
    ScriptedTools &nativeLog = *native;
    ScriptedTools &ffmpegLog = *ffmpeg;
    HybridMediaTools tools(std::move(native), std::move(ffmpeg));
    EXPECT_EQ(run(tools.probeDurationSeconds(u"/v/CLIP.MKV"_s)), 4.0);
    // The caller asks for .m4a, but the ffmpeg layer writes WAV. The hybrid swaps the extension
    // and returns the real name, so callers must use the returned path and not the one they
    // passed.
    EXPECT_EQ(run(tools.extractAudio(u"/v/CLIP.MKV"_s, u"/t/vd_1.m4a"_s)), u"/t/vd_1.wav"_s);
    run(tools.remux(u"/v/clip.avi"_s, u"a.wav"_s, u"o.mp4"_s, {}));
    EXPECT_TRUE(nativeLog.calls.isEmpty());
    // Nobody prepared ffmpeg beforehand. The first operation that needs it does so, and the two
    // after it do not repeat the step.
    EXPECT_EQ(ffmpegLog.calls,
        (QStringList {
            u"ensureReady"_s, u"probe /v/CLIP.MKV"_s, u"extract /v/CLIP.MKV /t/vd_1.wav"_s, u"remux /v/clip.avi"_s}));
}

TEST(HybridMediaTools, FallsBackWhenThePluginFailsAndRetriesAFailedPreparation)
{
    auto native = std::make_unique<ScriptedTools>();
    auto ffmpeg = std::make_unique<ScriptedTools>();
    ScriptedTools &nativeLog = *native;
    ScriptedTools &ffmpegLog = *ffmpeg;
    // The failure is armed for ffmpeg only. Preparing the hybrid below still succeeds, because
    // ffmpeg is not touched until something needs it.
    ffmpegLog.readyFailures = 1;
    HybridMediaTools tools(std::move(native), std::move(ffmpeg));
    QStringList reports;
    run(tools.ensureReady(VideoDubToolsManifest {}, [&reports](const ToolsProgress &report) {
        reports.append(report.label + u' ' + QString::number(report.fraction));
    }));
    EXPECT_EQ(reports, QStringList {u"Құралдар дайын 1"_s});
    EXPECT_EQ(run(tools.probeDurationSeconds(u"v.mp4"_s)), 4.0);
    EXPECT_TRUE(ffmpegLog.calls.isEmpty());

    nativeLog.fail = true;
    const CapturedMessages log;
    // The plug-in fails, the hybrid turns to ffmpeg, and there the first preparation fails as
    // armed. Only when both ways are closed does the caller see an exception.
    EXPECT_THROW(run(tools.extractAudio(u"v.mp4"_s, u"/t/vd_1.m4a"_s)), VideoDubToolException);
    // The plug-in's failure is logged with its cause.
    EXPECT_EQ(log.startingWith(u"native extractAudio failed"_s).size(), 1);
    EXPECT_TRUE(log.startingWith(u"native extractAudio failed"_s).value(0).contains(u"Аудио бөлу сәтсіз"_s));
    // The failed preparation must not be remembered as final: this call prepares again, succeeds
    // and goes on to extract.
    EXPECT_EQ(run(tools.extractAudio(u"v.mp4"_s, u"/t/vd_1.m4a"_s)), u"/t/vd_1.wav"_s);
    // A name without an extension gets .wav appended, as there is nothing to replace.
    EXPECT_EQ(run(tools.extractAudio(u"v.mp4"_s, u"/t/noextension"_s)), u"/t/noextension.wav"_s);
    // Two preparations, one failed and one good, then two extractions. The last call finds ffmpeg
    // ready and does not prepare it a third time.
    EXPECT_EQ(ffmpegLog.calls,
        (QStringList {u"ensureReady"_s, u"ensureReady"_s, u"extract v.mp4 /t/vd_1.wav"_s,
            u"extract v.mp4 /t/noextension.wav"_s}));
}

TEST(HybridMediaTools, AFailedPluginExtractionWritesWavThroughFfmpeg)
{
    FakeFfmpeg fake;
    auto native = std::make_unique<ScriptedTools>();
    native->fail = true;
    // Here the fallback is the real process layer running the script, so the renamed path is
    // followed all the way to ffmpeg's last argument and the file on disk.
    HybridMediaTools tools(std::move(native), std::make_unique<DesktopFfmpegMediaTools>(QStringList {fake.program()}));
    const QString out = fake.path(u"vd_1.m4a"_s);
    EXPECT_EQ(run(tools.extractAudio(u"v.mp4"_s, out)), fake.path(u"vd_1.wav"_s));
    ASSERT_EQ(fake.calls().size(), 1);
    EXPECT_EQ(fake.calls().first().last(), fake.path(u"vd_1.wav"_s));
    EXPECT_TRUE(QFileInfo::exists(fake.path(u"vd_1.wav"_s)));
}

TEST(NativeMediaTools, SendsTheOperationsOverThePluginChannel)
{
    BinaryMessenger host;
    MethodChannel plugin(host, NativeMediaTools::kChannelName);
    // Declared before the handler that captures it by reference, and read after the call to see
    // what was sent.
    EncodableValue remuxArguments;
    plugin.setMethodCallHandler([&remuxArguments](const MethodCall &call, MethodResult result) {
        // The handler plays the plug-in's side. A null duration must come out as 0.0, not as an
        // error, and a reply to extractAudio that names no file must be turned into an exception.
        if (call.method == "probeDurationMs")
            result.success(EncodableValue());
        else if (call.method == "remux") {
            remuxArguments = call.arguments;
            result.success(EncodableValue(std::string("/o/out.mp4")));
        } else
            result.success(EncodableValue(std::string()));
    });
    // The tools talk through the peer of the messenger the handler is registered on, so each call
    // crosses from one end to the other.
    NativeMediaTools tools(host.peer());
    EXPECT_EQ(run(tools.probeDurationSeconds(u"v.mp4"_s)), 0.0);
    try {
        run(tools.extractAudio(u"v.mp4"_s, u"a.m4a"_s));
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error &failure) {
        EXPECT_STREQ(failure.what(), "Аудио бөлу сәтсіз");
    }
    // This segment has no output span and no dub length, so it is left out of the timeline that is
    // sent, which then holds one entry.
    const DubSegment silent {1000, 2000, 0, 0, 0, {}, {}};
    const DubSegment timed {1000, 2000, 1500, 2000, 900, {}, {}};
    EXPECT_EQ(run(tools.remux(u"v.mp4"_s, u"a.wav"_s, u"/o/out.mp4"_s, {silent, timed})), u"/o/out.mp4"_s);
    const EncodableList *timeline = remuxArguments["timeline"].getIf<EncodableList>();
    ASSERT_TRUE(timeline);
    ASSERT_EQ(timeline->size(), 1u);
    // The end is the output start plus the dub's length, 1500 + 900 = 2400, and not the 2000
    // stored in the segment, which would cut the dub short.
    EXPECT_EQ(timeline->front()["outputEndMs"], EncodableValue(2400));
    EXPECT_EQ(remuxArguments["uniformTimingFallback"], EncodableValue(false));
}

// One pass through the real plug-in and the system's ffmpeg.
TEST(MediaToolsOnRealFiles, ProbeExtractAndRemuxThroughThePluginAndFfmpeg)
{
    QTemporaryDir folder;
    const QString clip = folder.filePath(u"clip.mp4"_s);
    const QString matroska = folder.filePath(u"clip.mkv"_s);
    QProcess make;
    // Two seconds of test picture and a 440 Hz tone, generated on the spot. The test needs an
    // ffmpeg with libx264 on the search path.
    make.start(u"ffmpeg"_s,
        {u"-y"_s, u"-loglevel"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
            u"testsrc=size=160x120:rate=10:duration=2"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
            u"sine=frequency=440:sample_rate=48000:duration=2"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s,
            u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, clip});
    // False as well when ffmpeg cannot be started, so a machine without it stops here and not in a
    // later check.
    ASSERT_TRUE(make.waitForFinished(120000) && make.exitCode() == 0) << make.readAllStandardError().toStdString();
    // Only the name changes; the bytes are still MP4. The hybrid goes by the extension and sends
    // this copy to ffmpeg, which recognises the format from the content.
    ASSERT_TRUE(QFile::copy(clip, matroska));

    BinaryMessenger host;
    // Registers on the same messenger whose peer the native tools use, and has to stay alive for
    // as long as they make calls.
    ZelmoraVideoTranslatePlugin plugin(host);
    HybridMediaTools tools(
        std::make_unique<NativeMediaTools>(host.peer()), std::make_unique<DesktopFfmpegMediaTools>());
    run(tools.ensureReady(std::nullopt, {}));
    EXPECT_NEAR(run(tools.probeDurationSeconds(clip)), 2.0, 0.1);
    // The same length by the other route: the .mp4 name goes to the plug-in, the .mkv name to
    // ffmpeg.
    EXPECT_NEAR(run(tools.probeDurationSeconds(matroska)), 2.0, 0.1);

    const QString wav = run(tools.extractAudio(matroska, folder.filePath(u"vd_1.m4a"_s)));
    EXPECT_EQ(wav, folder.filePath(u"vd_1.wav"_s));
    QFile sound(wav);
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    // 44 bytes are enough to reach the format fields of a WAV file. The size is asserted first, so
    // the reads at fixed offsets stay inside the array.
    const QByteArray header = sound.read(44);
    ASSERT_EQ(header.size(), 44);
    // Offset 22 holds the channel count and offset 24 the sample rate, both little-endian. They
    // must match the "-ac 1" and "-ar 16000" of the extraction's argument list.
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 22), 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 24), 16000u);

    const QString dubbed = folder.filePath(u"dubbed_job.mp4"_s);
    // The WAV from ffmpeg becomes the dub for the .mp4 clip, so the output of one layer has to be
    // readable by the other.
    EXPECT_EQ(run(tools.remux(clip, wav, dubbed, {})), dubbed);
    EXPECT_GT(QFileInfo(dubbed).size(), 0);
}

} // namespace
} // namespace media_tools_test
