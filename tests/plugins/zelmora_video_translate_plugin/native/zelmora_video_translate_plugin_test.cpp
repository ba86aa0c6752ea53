/*
 * Drives a video plug-in through its method channel and judges it by the answers it gives and the
 * files it leaves. The calls with bad input come first and expect an error with a given text. The
 * later ones write under the test's out() folder and are measured with ffprobe, so what is checked
 * is the finished file, not just the reply. Tests that use a dub also count the temporary dub
 * files before and after, since each call has to clear its own away, even when it fails or the
 * plug-in is destroyed under it.
 */
#include "plugins/zelmora_video_translate_plugin/native/media_operations.h"
#include "tests/plugins/zelmora_video_translate_plugin/native/video_translate_clips.h"

#include <QtEndian>

using namespace videoTranslateTest;

// The argument container is checked before any work starts, so none of these calls needs a real
// file. Each method has to refuse all three shapes with the same error.
TEST_F(VideoTranslateChannel, EveryMethodRefusesArgumentsThatAreNoMapWithTextKeys)
{
    // The last map carries a good videoPath and outPath beside an integer key. For
    // probeDurationMs, extractAudio and compressAudio nothing else is missing, so the integer key
    // alone must cause the refusal.
    const EncodableValue shapes[] = {EncodableValue(), EncodableList {EncodableValue("videoPath")},
        EncodableMap {{EncodableValue(1), EncodableValue("x")}, {"videoPath", "x"}, {"outPath", "y"}}};
    for (const char *method : {"probeDurationMs", "extractAudio", "remux", "compressAudio", "trimVideo"}) {
        for (const EncodableValue &arguments : shapes) {
            SCOPED_TRACE(method);
            expectError(call(method, arguments), kInvalidArguments);
        }
    }
}

TEST_F(VideoTranslateChannel, AMissingOrMistypedKeyIsRefused)
{
    // Each row spoils one needed key by leaving it out or giving it the wrong type. A limit of
    // 1500.5 is refused because it is not a whole number, whereas the trim test below passes
    // 1500.0 and has it accepted. Text is not converted, so "1500" is refused too.
    const struct {
        const char *method;
        EncodableMap arguments;
    } rows[] = {
        {"probeDurationMs", {{"videoPath", 5}}},
        {"extractAudio", {{"videoPath", "a.mp4"}}},
        {"remux", {{"videoPath", "a.mp4"}, {"outPath", "b.mp4"}}},
        {"compressAudio", {{"videoPath", "a.mp4"}, {"outPath", EncodableList {}}}},
        {"trimVideo", {{"videoPath", "a.mp4"}, {"outPath", "b.mp4"}}},
        {"trimVideo", {{"videoPath", "a.mp4"}, {"outPath", "b.mp4"}, {"maxDurationMs", 1500.5}}},
        {"trimVideo", {{"videoPath", "a.mp4"}, {"outPath", "b.mp4"}, {"maxDurationMs", "1500"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.method);
        expectError(call(row.method, row.arguments), kInvalidArguments);
    }
}

TEST_F(VideoTranslateChannel, OtherMethodNamesAreNotImplemented)
{
    // Names are matched exactly: a capital first letter is enough to miss. The argument map is a
    // valid one, so the answer depends on the method name alone.
    for (const char *method : {"ProbeDurationMs", "remuxVideo", ""}) {
        SCOPED_TRACE(method);
        EXPECT_TRUE(call(method, EncodableMap {{"videoPath", clips().file("clip10.mp4")}}).isNotImplemented());
    }
}

TEST(VideoTranslateDuration, SecondsBecomeMillisecondsCutTowardZero)
{
    // 1.2345678 s is 1234.5678 ms. Cutting gives 1234 where rounding would give 1235; in the same
    // way 999.9 ms stays 999 instead of becoming a full second.
    EXPECT_EQ(mediaOperations::millisecondsFromSeconds(1.2345678), 1234);
    EXPECT_EQ(mediaOperations::millisecondsFromSeconds(0.9999), 999);
}

TEST_F(VideoTranslateChannel, ProbeGivesTheContainerDurationElseTheLongestStream)
{
    const MethodResponse whole = call("probeDurationMs", EncodableMap {{"videoPath", clips().file("clip10.mp4")}});
    ASSERT_TRUE(whole.isSuccess());
    // The channel returns the length as a 64-bit integer. getIf yields a null pointer for another
    // type, so changing the returned type breaks this dereference rather than failing an
    // expectation.
    EXPECT_NEAR(double(*whole.value().getIf<std::int64_t>()), 10000, 30);

    // The movie header says 0; the sound (3 s) outlasts the picture (2 s).
    const MethodResponse broken
        = call("probeDurationMs", EncodableMap {{"videoPath", clips().file("broken_duration.mp4")}});
    ASSERT_TRUE(broken.isSuccess());
    EXPECT_NEAR(double(*broken.value().getIf<std::int64_t>()), 3000, 30);

    // FFmpeg's own text, in the language of the user's locale.
    expectError(
        call("probeDurationMs", EncodableMap {{"videoPath", out("missing.mp4")}}), media::errorText(AVERROR(ENOENT)));
    QFile garbage(QString::fromStdString(out("garbage.mp4")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 4096 equal bytes form no media header, so the file exists and opens but cannot be read as a
    // video. This covers a failure other than the missing file above.
    garbage.write(QByteArray(4096, '\x5a'));
    garbage.close();
    EXPECT_TRUE(call("probeDurationMs", EncodableMap {{"videoPath", out("garbage.mp4")}}).isError());

    // Sixteen samples at 32 kHz last half a millisecond: no length, not a length of 0.
    QByteArray wav("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\0\x7d\0\0\0\xfa\0\0\x02\0\x10\0data\x20\0\0\0", 44);
    // The RIFF size field at offset 4 counts everything after itself and the tag before it: 36
    // remaining header bytes plus 32 bytes of samples. The samples are 16-bit mono, so 32 bytes
    // make 16 of them, and 16 / 32000 s is 0.5 ms, which would be cut to 0.
    qToLittleEndian<quint32>(quint32(36 + 32), wav.data() + 4);
    QFile tiny(QString::fromStdString(out("tiny.wav")));
    ASSERT_TRUE(tiny.open(QIODevice::WriteOnly));
    tiny.write(wav + QByteArray(32, '\0'));
    tiny.close();
    expectError(call("probeDurationMs", EncodableMap {{"videoPath", out("tiny.wav")}}),
        "Видео ұзақтығын анықтау мүмкін болмады");

    // A header claiming nearly two billion samples a second is refused before resampling takes gigabytes.
    qToLittleEndian<quint32>(1'862'303'488u, wav.data() + 24);
    QFile fast(QString::fromStdString(out("fast.wav")));
    ASSERT_TRUE(fast.open(QIODevice::WriteOnly));
    fast.write(wav + QByteArray(32, '\x10'));
    fast.close();
    expectError(call("extractAudio", EncodableMap {{"videoPath", out("fast.wav")}, {"outPath", out("fast.m4a")}}),
        "Видеоның дыбысын оқу мүмкін болмады.");

    // And one claiming a sample a second, which resampling would stretch 48,000 times.
    qToLittleEndian<quint32>(1u, wav.data() + 24);
    // Offset 28 is the byte rate, kept in step with the sample rate here: one sample a second of
    // two bytes each. The 16 samples then claim to last 16 s, which would grow to 768,000 samples
    // at 48 kHz.
    qToLittleEndian<quint32>(2u, wav.data() + 28);
    QFile slow(QString::fromStdString(out("slow.wav")));
    ASSERT_TRUE(slow.open(QIODevice::WriteOnly));
    slow.write(wav + QByteArray(32, '\x10'));
    slow.close();
    expectError(call("extractAudio", EncodableMap {{"videoPath", out("slow.wav")}, {"outPath", out("slow.m4a")}}),
        "Видеоның дыбысын оқу мүмкін болмады.");
}

TEST_F(VideoTranslateChannel, TrimCutsAtTheLimitAndRefusesLimitsBelowOne)
{
    // The same path serves twice: first as a file that refused calls must not touch, then as the
    // target of the replacesAnExistingFile row. The refusals therefore have to run before the
    // table.
    const std::string kept = out("kept.mp4");
    QFile existing(QString::fromStdString(kept));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    // Zero and negative whole numbers have the right type, so they pass the argument check and
    // fail on their range, with a different message. The float -5.0 counts as the whole number -5.
    for (const EncodableValue &limit : {EncodableValue(0), EncodableValue(-5), EncodableValue(-5.0)}) {
        expectError(
            call("trimVideo",
                EncodableMap {{"videoPath", clips().file("clip10.mp4")}, {"outPath", kept}, {"maxDurationMs", limit}}),
            "Қысқарту ұзақтығы дұрыс емес");
        // Checked after every refusal, because opening or clearing the output before testing the
        // limit would already have destroyed the user's file.
        EXPECT_EQ(readAll(kept), "keep me");
    }

    // A limit beyond the end is no error: 60000 ms on the 10 s clip gives back all 10 s. A limit
    // within the clip sets the length itself, so 1500.0 gives 1.5 s.
    const struct {
        const char *name;
        EncodableValue limit;
        std::string outPath;
        double seconds;
    } rows[] = {
        {"wholeNumberAsFloat", 1500.0, out("trim_1500.mp4"), 1.5},
        {"longerThanTheVideo", 60000, out("trim_all.mp4"), 10.0},
        {"replacesAnExistingFile", 2000, kept, 2.0},
        {"makesMissingFolders", 1000, out("new/deeper/trim.mp4"), 1.0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const MethodResponse response = call("trimVideo",
            EncodableMap {
                {"videoPath", clips().file("clip10.mp4")}, {"outPath", row.outPath}, {"maxDurationMs", row.limit}});
        ASSERT_TRUE(response.isSuccess()) << response.error().message.value_or("");
        // The answer is the path exactly as the caller passed it, so callers may compare it with
        // their own string.
        EXPECT_EQ(response.value(), EncodableValue(row.outPath));
        const Probed probed = ffprobe(row.outPath);
        EXPECT_NEAR(probed.duration, row.seconds, kFrame);
        EXPECT_EQ(probed.stream("video")["codec_name"], "h264");
        EXPECT_EQ(probed.stream("audio")["codec_name"], "aac");
        // The container's length may come from the sound, so the picture stream is measured on its
        // own as well.
        EXPECT_NEAR(probed.stream("video")["duration"].toString().toDouble(), row.seconds, kFrame);
    }
}

TEST_F(VideoTranslateChannel, AFolderAtTheOutputPathStaysAndTheCallFails)
{
    const std::string folder = out("taken");
    // The inner folder makes the target non-empty. If a call cleared the output path with its
    // contents to make room, this folder would be gone and the check after the call would show it.
    fs::create_directories(fs::path(folder) / "inside");
    const EncodableMap trim {{"videoPath", clips().file("clip10.mp4")}, {"outPath", folder}, {"maxDurationMs", 500}};
    const EncodableMap remux {
        {"videoPath", clips().file("silent.mp4")}, {"audioPath", clips().file("dub12.m4a")}, {"outPath", folder}};
    for (const auto &[method, arguments] : {std::pair {"trimVideo", trim}, std::pair {"remux", remux}}) {
        SCOPED_TRACE(method);
        EXPECT_TRUE(call(method, arguments).isError());
        EXPECT_TRUE(fs::is_directory(fs::path(folder) / "inside"));
    }
}

TEST_F(VideoTranslateChannel, ExtractAudioWritesTheSoundAsM4a)
{
    const std::string target = out("sound/clip.m4a");
    const MethodResponse response
        = call("extractAudio", EncodableMap {{"videoPath", clips().file("clip10.mp4")}, {"outPath", target}});
    ASSERT_TRUE(response.isSuccess()) << response.error().message.value_or("");
    const Probed probed = ffprobe(target);
    // The picture has to be dropped, not copied along: an M4A file could hold a video stream as
    // well.
    EXPECT_EQ(probed.count("video"), 0);
    EXPECT_EQ(probed.stream("audio")["codec_name"], "aac");
    // Both channels are kept here, in contrast to compressAudio, which mixes down to one.
    EXPECT_EQ(probed.stream("audio")["channels"].toInt(), 2);
    EXPECT_NEAR(probed.duration, 10.0, 0.05);

    // A video without a sound track is an error here and not an empty sound file.
    EXPECT_TRUE(
        call("extractAudio", EncodableMap {{"videoPath", clips().file("silent.mp4")}, {"outPath", out("none.m4a")}})
            .isError());
}

TEST_F(VideoTranslateChannel, RemuxLaysTheDubUnderTheRetimedVideo)
{
    // A segment maps a source span to an output span, and the picture between segments keeps its
    // speed. The first turns 2 s into 3 s (+1 s), the second 1 s into 0.5 s (-0.5 s), so the 10 s
    // clip ends at 10.5 s.
    const EncodableList workedExample {segment(1000, 3000, 1000, 4000), segment(5000, 6000, 7000, 7500)};
    const struct {
        const char *name;
        EncodableValue timeline;
        double seconds;
    } rows[] = {
        {"workedExample", workedExample, 10.5},
        {"outOfOrder", EncodableList {workedExample[1], workedExample[0]}, 10.5},
        {"absent", EncodableValue(), 10.0},
        {"empty", EncodableList {}, 10.0},
        {"nonMapItemEmptiesIt", EncodableList {workedExample[0], EncodableValue(3)}, 10.0},
        {"textValueIsDropped",
            EncodableList {segment(1000, 3000, 1000, 4000),
                EncodableMap {
                    {"sourceStartMs", "5000"}, {"sourceEndMs", 6000}, {"outputStartMs", 7000}, {"outputEndMs", 7500}}},
            11.0},
        {"fractionsAreCut", EncodableList {segment(0, 1000, 0, 1500.9)}, 10.5},
        {"whollyInsideAddsNothing", EncodableList {segment(1000, 5000, 0, 4000), segment(2000, 3000, 0, 9000)}, 10.0},
        {"beyondTheEndKeepsTheTail", EncodableList {segment(2000, 4000, 0, 1000), segment(20000, 21000, 0, 5000)}, 9.0},
    };
    // Compared before and after instead of against zero, so dub files that were already there do
    // not fail the test.
    const std::size_t dubFilesBefore = dubFilesLeft();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The fallback flag is true in every row, yet the absent and empty timelines still expect
        // the clip's own 10 s. The flag alone must not retime the picture.
        EncodableMap arguments {{"videoPath", clips().file("clip10.mp4")}, {"audioPath", clips().file("dub12.m4a")},
            {"outPath", out(std::string(row.name) + ".mp4")}, {"uniformTimingFallback", true}};
        // The absent row leaves the key out altogether instead of sending a null value under it.
        if (!row.timeline.isNull())
            arguments.emplace("timeline", row.timeline);
        // An item that is no map discards the whole timeline, while a map with a text value loses
        // only itself: 10.0 s against 11.0 s. A segment wholly inside an earlier one adds nothing,
        // and neither does one starting at 20 s in a 10 s clip.
        const MethodResponse response = call("remux", arguments);
        ASSERT_TRUE(response.isSuccess()) << response.error().message.value_or("");
        const Probed probed = ffprobe(out(std::string(row.name) + ".mp4"));
        EXPECT_NEAR(probed.stream("video")["duration"].toString().toDouble(), row.seconds, kFrame);
        // Only the dub is heard, cut where the picture ends.
        EXPECT_EQ(probed.count("audio"), 1);
        EXPECT_EQ(probed.stream("audio")["sample_rate"], "44100");
        // Far tighter than the check against the expected length: the sound is trimmed to the
        // picture's actual end, wherever the frames put it.
        EXPECT_NEAR(probed.stream("audio")["duration"].toString().toDouble(),
            probed.stream("video")["duration"].toString().toDouble(), 0.001);
    }
    EXPECT_EQ(dubFilesLeft(), dubFilesBefore);
}

TEST_F(VideoTranslateChannel, RemuxKeepsRotationAndMakesSilentVideoFromADubWithoutSound)
{
    const std::size_t dubFilesBefore = dubFilesLeft();
    const MethodResponse rotated = call("remux",
        EncodableMap {{"videoPath", clips().file("rotated.mp4")}, {"audioPath", clips().file("dub12.m4a")},
            {"outPath", out("rotated.mp4")}});
    ASSERT_TRUE(rotated.isSuccess()) << rotated.error().message.value_or("");
    const QJsonValue rotation = ffprobe(clips().file("rotated.mp4")).stream("video")["side_data_list"][0]["rotation"];
    // Without this guard the comparison below could pass for nothing, because two files that both
    // lack the rotation entry would compare equal.
    ASSERT_NE(rotation.toInt(), 0);
    EXPECT_EQ(ffprobe(out("rotated.mp4")).stream("video")["side_data_list"][0]["rotation"], rotation);

    const MethodResponse silent = call("remux",
        EncodableMap {{"videoPath", clips().file("clip10.mp4")}, {"audioPath", clips().file("silent.mp4")},
            {"outPath", out("silent.mp4")}});
    ASSERT_TRUE(silent.isSuccess()) << silent.error().message.value_or("");
    const Probed probed = ffprobe(out("silent.mp4"));
    // The clip has a sound track of its own, so zero tracks shows that the original voice is not
    // kept when the dub brings no sound.
    EXPECT_EQ(probed.count("audio"), 0);
    EXPECT_NEAR(probed.duration, 10.0, kFrame);

    // A sound file in place of the video is refused. The count of dub files below covers this
    // failed call too.
    expectError(call("remux",
                    EncodableMap {{"videoPath", clips().file("dub12.m4a")}, {"audioPath", clips().file("dub12.m4a")},
                        {"outPath", out("no_picture.mp4")}}),
        "Видео трек жоқ");
    EXPECT_EQ(dubFilesLeft(), dubFilesBefore);
}

TEST_F(VideoTranslateChannel, TwoRemuxCallsAtOnceBothSucceed)
{
    const auto arguments = [this](const char *name) {
        return EncodableMap {{"videoPath", clips().file("clip10.mp4")}, {"audioPath", clips().file("dub12.m4a")},
            {"outPath", out(name)}, {"timeline", EncodableList {segment(1000, 3000, 1000, 4000)}}};
    };
    // Both calls are started before either is waited for, and they share the video and the dub.
    // Temporary files named after the inputs would collide here.
    QCoro::Task<MethodResponse> first = app.invokeMethod("remux", arguments("first.mp4"));
    QCoro::Task<MethodResponse> second = app.invokeMethod("remux", arguments("second.mp4"));
    EXPECT_TRUE(wait(std::move(first)).isSuccess());
    EXPECT_TRUE(wait(std::move(second)).isSuccess());
    // The one segment adds 1 s to the 10 s clip in both files, so neither call may lose its
    // timeline to the other.
    EXPECT_NEAR(ffprobe(out("first.mp4")).duration, 11.0, kFrame);
    EXPECT_NEAR(ffprobe(out("second.mp4")).duration, 11.0, kFrame);
}

TEST_F(VideoTranslateChannel, CompressAudioGivesMono24kAacOfTheFirstTrack)
{
    const std::string target = out("speech/clip.m4a");
    const MethodResponse response
        = call("compressAudio", EncodableMap {{"videoPath", clips().file("clip10.mp4")}, {"outPath", target}});
    ASSERT_TRUE(response.isSuccess()) << response.error().message.value_or("");
    EXPECT_EQ(response.value(), EncodableValue(target));
    const QJsonObject sound = ffprobe(target).stream("audio");
    EXPECT_EQ(sound["codec_name"], "aac");
    EXPECT_EQ(sound["channels"].toInt(), 1);
    EXPECT_EQ(sound["sample_rate"], "24000");
    // The encoder only aims at its bit rate, so anything from 48 to 80 kbit/s passes.
    EXPECT_NEAR(sound["bit_rate"].toString().toDouble(), 64000, 16000);
    EXPECT_NEAR(sound["duration"].toString().toDouble(), 10.0, 0.05);

    // The first track lasts 1 s, the second 3 s.
    ASSERT_TRUE(call("compressAudio", EncodableMap {{"videoPath", clips().file("two_tracks.mp4")}, {"outPath", target}})
                    .isSuccess());
    // The target still held the 10 s result from above, so 1 s proves both that the file was
    // replaced and that the first track was chosen over the longer one.
    EXPECT_NEAR(ffprobe(target).duration, 1.0, 0.05);

    const std::string none = out("none/silent.m4a");
    expectError(
        call("compressAudio", EncodableMap {{"videoPath", clips().file("silent.mp4")}, {"outPath", none}}), kNoSound);
    // The missing sound has to be noticed before the output folder is made, or a refused call
    // would leave an empty folder behind.
    EXPECT_FALSE(fs::exists(fs::path(none).parent_path()));

    // A file standing where the folder should be: the folder's error, and the file stays.
    const MethodResponse blocked = call(
        "compressAudio", EncodableMap {{"videoPath", clips().file("clip10.mp4")}, {"outPath", target + "/inside.m4a"}});
    ASSERT_TRUE(blocked.isError());
    EXPECT_FALSE(blocked.error().message.value_or("").empty());
    EXPECT_TRUE(fs::is_regular_file(target));
}

TEST_F(VideoTranslateChannel, APluginThatGoesMidCallStopsItsWorkAndLeavesNoFiles)
{
    const std::size_t dubFilesBefore = dubFilesLeft();
    QCoro::Task<MethodResponse> pending = app.invokeMethod("remux",
        EncodableMap {{"videoPath", clips().file("clip10.mp4")}, {"audioPath", clips().file("dub12.m4a")},
            {"outPath", out("gone/dubbed.mp4")}});
    runPendingEvents(); // the call reaches the plug-in, which hands it to a worker
    // Destroys the plug-in while the reply is still owed. The pending task must complete all the
    // same, or the wait below would have nothing to return.
    plugin.reset();
    // Whether the work was stopped or had finished, the call is answered and no temporary file stays.
    const MethodResponse response = wait(std::move(pending));
    EXPECT_FALSE(response.isNotImplemented());
    EXPECT_EQ(dubFilesLeft(), dubFilesBefore);
    // The folder may not exist if the work stopped early. If it does, the finished video is the
    // only thing allowed in it, so a half-written file under another name fails the test.
    if (fs::exists(out("gone"))) {
        for (const auto &entry : fs::directory_iterator(out("gone")))
            EXPECT_EQ(entry.path().filename(), "dubbed.mp4");
    }
}
