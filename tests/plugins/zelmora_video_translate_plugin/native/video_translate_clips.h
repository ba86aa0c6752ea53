/*
 * Gives the channel tests their media files, a way to inspect results, and a fixture that connects
 * a live plug-in to a caller. Clips are produced by running ffmpeg when first asked for and are
 * reused afterwards. Tests send a method call through the fixture, which runs the task to its end
 * against a fake clock and hands back the response. The files a call wrote are then measured with
 * ffprobe, whose JSON answer is kept as a duration and a list of streams.
 */
#pragma once

// Clips, probes and the channel fixture shared by the plug-in's channel tests.
#include "engine/private_temp_dir.h"
#include "plugins/zelmora_video_translate_plugin/native/zelmora_video_translate_plugin.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>

namespace videoTranslateTest {

namespace fs = std::filesystem;

inline const char *const kInvalidArguments = "Дұрыс емес параметрлер";
inline const char *const kNoSound = "Видеода дыбыс жолы жоқ.";
// Test clips run at 10 frames a second: one frame is 0.1 s.
inline constexpr double kFrame = 0.1;

// Blocks for up to two minutes. A program that cannot start, times out, crashes or exits with a
// nonzero code is recorded as a test failure that does not stop the caller, and the output is then
// left untouched.
inline bool runProgram(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// Clips made with the ffmpeg program the first time a test needs them and kept in the build tree, so the test
// processes that ctest starts one by one share them: a picture with a tone, and the odd ones the operations meet.
class Clips {
public:
    // The order matters: rotated.mp4 is made from silent.mp4, broken_duration.mp4 from
    // short_video_long_sound.mp4, and changing_rate.aac from the two files before it. A clip that
    // exists is not made again, so a changed recipe takes effect only after the old file is
    // deleted from the build tree.
    Clips()
        : m_folder(testPaths::build(QStringLiteral("test-media/video-translate")))
    {
        QDir().mkpath(m_folder.path());
        const QString video = QStringLiteral("testsrc=size=160x120:rate=10:duration=%1");
        const QString tone = QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1");
        const QStringList encode {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"};
        make("clip10.mp4", {"-f", "lavfi", "-i", video.arg(10), "-f", "lavfi", "-i", tone.arg(10), "-ac", "2"}, encode);
        make("silent.mp4", {"-f", "lavfi", "-i", video.arg(2)}, encode);
        make("rotated.mp4", {"-i", path("silent.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90"}, {});
        make("dub12.m4a", {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=300:sample_rate=44100:duration=12")},
            {"-c:a", "aac"});
        // Without the explicit maps ffmpeg would choose a single sound stream. The tracks last 1 s
        // and 3 s, so the length of a result tells which one was used.
        make("two_tracks.mp4",
            {"-f", "lavfi", "-i", video.arg(3), "-f", "lavfi", "-i", tone.arg(1), "-f", "lavfi", "-i", tone.arg(3),
                "-map", "0:v", "-map", "1:a", "-map", "2:a"},
            encode);
        make("short_video_long_sound.mp4", {"-f", "lavfi", "-i", video.arg(2), "-f", "lavfi", "-i", tone.arg(3)},
            encode);
        breakContainerDuration("short_video_long_sound.mp4", "broken_duration.mp4");
        // MPEG-TS starts its times at 1.4 s: the sound does not start at 0.
        make("offset.ts", {"-f", "lavfi", "-i", video.arg(3), "-f", "lavfi", "-i", tone.arg(3)}, encode);
        // Two seconds at 44.1 kHz mono, then two at 22.05 kHz stereo, in one stream.
        make("rate_44k.aac", {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=300:sample_rate=44100:duration=2")},
            {"-c:a", "aac"});
        make("rate_22k.aac", {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=500:sample_rate=22050:duration=2")},
            {"-ac", "2", "-c:a", "aac"});
        // Raw AAC files consist of frames that each carry their own header, so joining the bytes
        // gives one stream that changes rate midway.
        joinBytes({"rate_44k.aac", "rate_22k.aac"}, "changing_rate.aac");
        // Long and tiny, for timelines of many passages.
        make("long_tiny.mp4", {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=32x32:rate=10:duration=144")},
            {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    }

    QString path(const char *name) const { return m_folder.filePath(QString::fromUtf8(name)); }
    std::string file(const char *name) const { return path(name).toStdString(); }

private:
    // Written under a name of its own and renamed, so processes making the same clip at once do not mix.
    void make(const char *name, QStringList inputs, const QStringList &encode)
    {
        if (QFile::exists(path(name)))
            return;
        // With process id 4242 the working name is clip10.mp4.4242.part.mp4. The suffix is
        // repeated at the end because ffmpeg chooses the container by it.
        const QString part = path(name) + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid())
            + QFileInfo(path(name)).suffix().prepend('.');
        // The final name appears only after ffmpeg succeeded, so a clip found under it is
        // complete. QFile::rename does not overwrite, so when two processes race, the first result
        // stays.
        if (runProgram("ffmpeg", QStringList {"-v", "error", "-y"} + inputs + encode + QStringList {part}))
            QFile::rename(part, path(name));
    }

    void joinBytes(std::initializer_list<const char *> parts, const char *to)
    {
        if (QFile::exists(path(to)))
            return;
        QByteArray bytes;
        for (const char *part : parts) {
            QFile in(path(part));
            // A fatal assertion leaves only this function; the constructor goes on with the next
            // clip.
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            bytes += in.readAll();
        }
        // QSaveFile writes to a temporary file and puts it in place on commit, so another process
        // does not read half a clip.
        QSaveFile target(path(to));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(bytes);
        ASSERT_TRUE(target.commit());
    }

    // Zeroes the movie header's duration, so only the tracks tell the length.
    void breakContainerDuration(const char *from, const char *to)
    {
        if (QFile::exists(path(to)))
            return;
        QFile source(path(from));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray bytes = source.readAll();
        // The position found is that of the box's type, which follows its four-byte size; the
        // offsets below count from there.
        const qsizetype header = bytes.indexOf("mvhd");
        ASSERT_GE(header, 0);
        ASSERT_EQ(bytes[header + 4], 0); // version 0: 32-bit times
        // Type, version with flags, creation time, modification time and time scale take 4 bytes
        // each, which puts the duration at 20. Four bytes replace four, so every other offset in
        // the file stays valid.
        bytes.replace(header + 20, 4, QByteArray(4, '\0'));
        QSaveFile target(path(to));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(bytes);
        ASSERT_TRUE(target.commit());
    }

    QDir m_folder;
};

inline const Clips &clips()
{
    // Built on the first call and kept for the life of the process, so a test that needs no clips
    // does not wait for ffmpeg.
    static const Clips made;
    return made;
}

// What ffprobe reads from a file: the container's duration and each stream's facts.
struct Probed {
    double duration = 0;
    QJsonArray streams;

    QJsonObject stream(const char *type, int nth = 0) const
    {
        // The countdown moves only on streams of the wanted type, because the type is tested
        // first: nth 1 passes over one match and returns the second. With too few matches the
        // result is an empty object, whose fields read as empty.
        for (const QJsonValue &value : streams) {
            if (value["codec_type"].toString() == QLatin1String(type) && nth-- == 0)
                return value.toObject();
        }
        return {};
    }
    int count(const char *type) const
    {
        int found = 0;
        for (const QJsonValue &value : streams)
            found += value["codec_type"].toString() == QLatin1String(type);
        return found;
    }
};

inline Probed ffprobe(const std::string &file)
{
    QByteArray output;
    // The return value can be ignored: a failure is already recorded, and the empty output then
    // parses to a duration of 0 and no streams.
    runProgram("ffprobe",
        {"-v", "error", "-show_entries",
            "format=duration:stream=codec_type,codec_name,sample_rate,channels,bit_rate,duration:stream_side_data="
            "rotation",
            "-of", "json", QString::fromStdString(file)},
        &output);
    const QJsonObject root = QJsonDocument::fromJson(output).object();
    return {root["format"]["duration"].toString().toDouble(), root["streams"].toArray()};
}

inline EncodableMap segment(double sourceStart, double sourceEnd, double outputStart, double outputEnd)
{
    return EncodableMap {{"sourceStartMs", sourceStart}, {"sourceEndMs", sourceEnd}, {"outputStartMs", outputStart},
        {"outputEndMs", outputEnd}};
}

// Looks in the private temporary folder, not in the fixture's output folder, for files whose names
// begin with "dub_".
inline std::size_t dubFilesLeft()
{
    std::size_t count = 0;
    for (const auto &entry : fs::directory_iterator(privateTempDir().toStdString()))
        count += entry.path().filename().string().starts_with("dub_");
    return count;
}

inline std::string readAll(const fs::path &file)
{
    QFile in(QString::fromStdString(file.string()));
    // A file that cannot be opened reads as empty, so an empty result does not prove that the file
    // exists.
    return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string();
}

class VideoTranslateChannel : public testing::Test {
protected:
    ~VideoTranslateChannel() override
    {
        // The plug-in was built on this messenger, so it goes first, while the messenger is still
        // working.
        plugin.reset();
        hostEnd.shutdown();
    }

    MethodResponse call(const std::string &method, EncodableValue arguments = {})
    {
        return wait(app.invokeMethod(method, std::move(arguments)));
    }
    // Separate from call() so that a test can start an invocation itself and collect its answer
    // later. The quiet limit is generous because the calls do real media work.
    MethodResponse wait(QCoro::Task<MethodResponse> task)
    {
        RunTaskOptions options;
        options.quietLimit = std::chrono::seconds(120);
        return runTask(clock, std::move(task), options);
    }
    std::string out(const std::string &name) const { return (fs::path(outputs.path().toStdString()) / name).string(); }

    static void expectError(const MethodResponse &response, const std::string &message)
    {
        // Reading the error is only meaningful once the response is known to be one. The assertion
        // ends this helper, not the test that called it. An absent message compares as an empty
        // string.
        ASSERT_TRUE(response.isError());
        EXPECT_EQ(response.error().code, "VIDEODUB");
        EXPECT_EQ(response.error().message.value_or(""), message);
    }

    QTemporaryDir outputs;
    FakeClock clock;
    // Must stay above the plug-in and the channel: members are initialised in the order of
    // declaration, and both of those use it.
    BinaryMessenger hostEnd;
    std::unique_ptr<ZelmoraVideoTranslatePlugin> plugin = std::make_unique<ZelmoraVideoTranslatePlugin>(hostEnd);
    MethodChannel app {hostEnd.peer(), ZelmoraVideoTranslatePlugin::kChannelName};
};

} // namespace videoTranslateTest
