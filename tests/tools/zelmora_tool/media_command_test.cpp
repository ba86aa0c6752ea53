/*
 * Makes a four-second clip and a six-second tone with ffmpeg, then runs the media command's remux,
 * trim and probe on them. The steps build on each other in one temporary folder: probe measures
 * the files that remux and trim have just written. It needs an ffmpeg with libx264 on the PATH.
 */
#include "tool_run.h"

#include <QFile>
#include <QTemporaryDir>

TEST(MediaCommand, DubsAClipAlongATimelineFileAndProbesIt)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    const QString dub = dir.filePath("dub.wav");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=4", "-c:v", "libx264",
            "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=6", dub});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    QFile timeline(dir.filePath("timeline.json"));
    ASSERT_TRUE(timeline.open(QIODevice::WriteOnly));
    // Source 1000 to 2000 ms is spread over output 1000 to 3000 ms, which adds 1000 ms to the 4000
    // ms clip. The tone lasts 6000 ms, so a result near 5000 ms shows that the timeline sets the
    // length and not the dub.
    timeline.write(R"([{"sourceStartMs": 1000, "sourceEndMs": 2000, "outputStartMs": 1000, "outputEndMs": 3000}])");
    timeline.close();

    // The folder "out" does not exist yet, so remux has to create it.
    const QString dubbed = dir.filePath("out/dubbed.mp4");
    const ToolRun remux = runTool({"media", "remux", clip, dub, dubbed, timeline.fileName()});
    ASSERT_EQ(remux.exitCode, 0) << remux.err.toStdString();
    EXPECT_EQ(remux.out.trimmed(), dubbed.toUtf8());
    // 4 s with one second stretched to two.
    const ToolRun probe = runTool({"media", "probe", dubbed});
    ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
    EXPECT_NEAR(probe.out.trimmed().toInt(), 5000, 100);

    // The suite runs in the Kazakh locale, whose decimal comma once broke the trim's filters.
    const ToolRun trim = runTool({"media", "trim", clip, dir.filePath("t.mp4"), "1500"});
    ASSERT_EQ(trim.exitCode, 0) << trim.err.toStdString();
    const ToolRun trimmed = runTool({"media", "probe", dir.filePath("t.mp4")});
    EXPECT_NEAR(trimmed.out.trimmed().toInt(), 1500, 100);

    const ToolRun refused = runTool({"media", "trim", clip, dir.filePath("t.mp4"), "0"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "zelmora-tool media: VIDEODUB: Қысқарту ұзақтығы дұрыс емес\n");
    // Too few arguments give exit code 2, while the zero duration above is a well-formed call that
    // fails with 1.
    EXPECT_EQ(runTool({"media", "remux", clip}).exitCode, 2);
}
