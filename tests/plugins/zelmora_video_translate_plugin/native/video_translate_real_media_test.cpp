// The channel on what users' files and timelines are like: an hour's worth of passages, a desktop whose locale
// writes decimal commas, playlists posing as videos, sound whose rate changes or whose frames carry no time, and
// sound that decodes to values past full scale.
#include "plugins/zelmora_video_translate_plugin/native/audio_encoder.h"
#include "tests/plugins/zelmora_video_translate_plugin/native/video_translate_clips.h"

#include <QtEndian>
#include <clocale>
#include <cmath>
#include <limits>

using namespace videoTranslateTest;

namespace {

// The C library's locale, as the program's application object sets it from the user's, for one scope.
class UserLocale {
public:
    // Passing null asks for the current locale without changing it. The name is copied because a
    // later setlocale call may overwrite the returned text.
    explicit UserLocale(const char *name)
        : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        // setlocale returns null and changes nothing when the locale is not installed, so the
        // result is kept for the check below.
        m_set = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~UserLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    bool writesDecimalComma() const { return m_set && std::string(std::localeconv()->decimal_point) == ","; }

private:
    std::string m_previous;
    bool m_set = false;
};

// The presentation times of a file's video frames, in milliseconds.
std::vector<double> frameTimesMs(const std::string &file)
{
    QByteArray output;
    // Prints one bare number of seconds per line for each frame of the first video stream.
    runProgram("ffprobe",
        {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of", "csv=p=0",
            QString::fromStdString(file)},
        &output);
    std::vector<double> times;
    for (const QByteArray &line : output.split('\n')) {
        // The output ends with a line break, so the split yields an empty last item that must not
        // become a frame at 0.
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().toDouble() * 1000.0);
    }
    return times;
}

} // namespace

TEST_F(VideoTranslateChannel, AnHoursWorthOfPassagesPutsEveryFrameWhereItsPassageSays)
{
    // 144 s at 10 frames a second; every 200 ms a passage of 100 ms, stretched to 200 ms and squeezed to 50 ms in
    // turn: 720 passages, 1441 pieces with the gaps and the tail.
    constexpr int kPassages = 720;
    EncodableList timeline;
    for (int i = 0; i < kPassages; ++i) {
        // Each passage covers exactly one frame and the 100 ms after it one more. The last passage
        // starts at 143800 ms, so passage and gap together reach the clip's end at 144 s.
        const double start = i * 200.0;
        const double target = i % 2 == 0 ? 200 : 50;
        // The output start is simply the source start and does not add up the earlier changes; the
        // lengths decide where a passage lands.
        timeline.emplace_back(segment(start, start + 100, start, start + target));
    }
    const std::string dubbed = out("long.mp4");
    const MethodResponse response = call("remux",
        EncodableMap {{"videoPath", clips().file("long_tiny.mp4")}, {"audioPath", clips().file("dub12.m4a")},
            {"outPath", dubbed}, {"timeline", timeline}});
    ASSERT_TRUE(response.isSuccess()) << response.error().message.value_or("");

    // Each passage's first frame lands after the gaps and the dubbed passages before it.
    std::vector<double> expected;
    // Follows the plan by hand: the frames belong at 0, 200, 300, 350, 450 ms and so on. Each pair
    // of passages with its gaps takes 450 ms, so the 360 pairs end at 162 s.
    double output = 0;
    for (int i = 0; i < kPassages; ++i) {
        expected.push_back(output);
        output += i % 2 == 0 ? 200 : 50;
        expected.push_back(output);
        output += 100;
    }
    EXPECT_NEAR(ffprobe(dubbed).stream("video")["duration"].toString().toDouble(), output / 1000.0, kFrame);
    const std::vector<double> times = frameTimesMs(dubbed);
    // 1440 frames, none dropped or repeated; this must hold before the two lists are indexed
    // together.
    ASSERT_EQ(times.size(), expected.size());
    // The tolerance stays at 1 ms for the last frame too, so rounding may not add up over the
    // passages. Stops at the first misplaced frame instead of reporting all that follow.
    for (std::size_t frame = 0; frame < times.size(); ++frame)
        ASSERT_NEAR(times[frame], expected[frame], 1.0) << "frame " << frame;
}

TEST_F(VideoTranslateChannel, NumbersInFiltersDoNotFollowTheUsersLocale)
{
    for (const char *name : {"kk_KZ.UTF-8", "ru_RU.UTF-8"}) {
        SCOPED_TRACE(name);
        // Lasts until the end of this turn of the loop, and is undone even when an assertion
        // returns early.
        const UserLocale locale(name);
        // If the locale were missing, numbers would keep their decimal point and the rest would
        // pass without testing anything.
        ASSERT_TRUE(locale.writesDecimalComma()) << "the locale is not installed (scripts/setup makes it)";
        // "kk" or "ru", so the two turns write different files.
        const std::string tag = std::string(name).substr(0, 2);

        const std::string trimmed = out(tag + "_trim.mp4");
        // 1500 ms is 1.5 s, a value with a fraction. In ffmpeg's filter syntax a comma separates
        // filters, so "1,5" would not be read as one number.
        const MethodResponse trim = call("trimVideo",
            EncodableMap {{"videoPath", clips().file("clip10.mp4")}, {"outPath", trimmed}, {"maxDurationMs", 1500}});
        ASSERT_TRUE(trim.isSuccess()) << trim.error().message.value_or("");
        EXPECT_NEAR(ffprobe(trimmed).duration, 1.5, kFrame);

        const std::string dubbed = out(tag + "_remux.mp4");
        const MethodResponse remux = call("remux",
            EncodableMap {{"videoPath", clips().file("offset.ts")}, {"audioPath", clips().file("offset.ts")},
                {"outPath", dubbed}, {"timeline", EncodableList {segment(1000, 2000, 1000, 2500)}}});
        ASSERT_TRUE(remux.isSuccess()) << remux.error().message.value_or("");
        // Three seconds of picture with the middle one stretched to 1.5 s: 1 + 1.5 + 1.
        EXPECT_NEAR(ffprobe(dubbed).stream("video")["duration"].toString().toDouble(), 3.5, kFrame);

        // The sound of an MPEG-TS file starts at 1.4 s.
        for (const char *method : {"extractAudio", "compressAudio"}) {
            SCOPED_TRACE(method);
            const std::string sound = out(tag + "_" + method + ".m4a");
            const MethodResponse answer
                = call(method, EncodableMap {{"videoPath", clips().file("offset.ts")}, {"outPath", sound}});
            ASSERT_TRUE(answer.isSuccess()) << answer.error().message.value_or("");
            // The length must be the 3 s of sound itself, without the 1.4 s at which its times
            // begin.
            EXPECT_NEAR(ffprobe(sound).duration, 3.0, 0.1);
        }
    }
}

TEST_F(VideoTranslateChannel, APlaylistOrAListOfOtherFilesIsNoVideo)
{
    // Files that a picker shows as videos but that make a reader open other files (or addresses).
    fs::copy_file(clips().file("clip10.mp4"), out("other.mp4"));
    // The file that both texts name lies beside them and is a good video, so a refusal cannot come
    // from a missing target.
    const struct {
        const char *name;
        const char *text;
    } rows[] = {
        {"playlist", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nother.mp4\n#EXT-X-ENDLIST\n"},
        {"concatList", "ffconcat version 1.0\nfile 'other.mp4'\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The name ends in .mp4 like a real video; only the content gives it away.
        const std::string posing = out(std::string(row.name) + ".mp4");
        QFile file(QString::fromStdString(posing));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.text);
        // Flushes the text to disk before the plug-in opens the file.
        file.close();
        for (const char *method : {"probeDurationMs", "extractAudio", "compressAudio"}) {
            SCOPED_TRACE(method);
            const std::string sound = out(std::string(row.name) + "_" + method + ".m4a");
            EXPECT_TRUE(call(method, EncodableMap {{"videoPath", posing}, {"outPath", sound}}).isError());
            // The refusal must come without leaving an output file behind.
            EXPECT_FALSE(fs::exists(sound));
        }
    }
}

TEST_F(VideoTranslateChannel, SoundWhoseRateAndLayoutChangeIsExtractedWhole)
{
    // The expected length is measured from each half extracted alone, so whatever the extraction
    // itself adds or trims counts on both sides of the comparison.
    double parts = 0;
    for (const char *part : {"rate_44k.aac", "rate_22k.aac"}) {
        const std::string alone = out(std::string(part) + ".m4a");
        ASSERT_TRUE(
            call("extractAudio", EncodableMap {{"videoPath", clips().file(part)}, {"outPath", alone}}).isSuccess());
        parts += ffprobe(alone).duration;
    }
    const std::string sound = out("changing.m4a");
    const MethodResponse response
        = call("extractAudio", EncodableMap {{"videoPath", clips().file("changing_rate.aac")}, {"outPath", sound}});
    ASSERT_TRUE(response.isSuccess()) << response.error().message.value_or("");
    const Probed probed = ffprobe(sound);
    // The first half's rate holds for the whole file, so the second has to be converted: its 44100
    // samples, taken as they are, would last 1 s instead of 2 s. ffprobe gives the rate as text.
    EXPECT_EQ(probed.stream("audio")["sample_rate"], "44100");
    // A few milliseconds at the change may go; both parts are there.
    EXPECT_NEAR(probed.duration, parts, 0.06);
}

TEST(VideoTranslateAudio, FramesWithoutTimesFollowTheOnesBeforeThem)
{
    const QTemporaryDir folder;
    const std::string target = folder.filePath("untimed.m4a").toStdString();
    {
        // The inner scope releases the encoder, the output and the input before ffprobe reads the
        // finished file.
        const media::Input input = media::openInput(clips().file("clip10.mp4"));
        const int audio = media::firstStream(*input, AVMEDIA_TYPE_AUDIO);
        // A negative index means that the file has no such stream.
        ASSERT_GE(audio, 0);
        const AVStream &stream = *input->streams[audio];
        media::OutputFile output(target, "ipod");
        media::AudioEncoder encoder(stream, media::openDecoder(stream), media::AudioTarget {}, output);
        output.begin(false);
        const media::Packet packet = media::makePacket();
        while (media::readPacket(*input, *packet)) {
            if (packet->stream_index == audio) {
                // Both times are wiped from every sound packet, the first included, so the encoder
                // can place a frame only by the length of the sound before it.
                packet->pts = AV_NOPTS_VALUE;
                packet->dts = AV_NOPTS_VALUE;
                encoder.feed(*packet);
            }
            // One packet is reused for the whole file, so its data is released on each turn, also
            // for the packets of other streams.
            av_packet_unref(packet.get());
        }
        // An audio encoder can hold back its last frames until it is flushed, so it finishes
        // before the file is closed.
        encoder.finish();
        output.finish();
    }
    EXPECT_NEAR(ffprobe(target).duration, 10.0, 0.1);
}

TEST_F(VideoTranslateChannel, SoundThatDecodesPastFullScaleOrToNoNumberIsExtractedClipped)
{
    // A second of a quiet tone in 32-bit float WAV, with the values a damaged packet decodes to strewn in.
    constexpr int kRate = 16000;
    QByteArray samples(kRate * 4, '\0');
    for (int at = 0; at < kRate; ++at) {
        float sample = 0.25f * std::sin(float(at) * 0.2f);
        // Huge values fall at 7, 407, 807 and so on, positive and negative in turn. NaN and
        // infinity alternate at 11, 1011, 2011. The two patterns never meet, since the positions
        // leave 7 and 11 when divided by 200.
        if (at % 400 == 7)
            sample = at % 800 == 7 ? 5.4e18f : -1e18f;
        else if (at % 1000 == 11)
            sample = at % 2000 == 11 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        qToLittleEndian<float>(sample, samples.data() + 4 * at);
    }
    // The length is given because the text contains zero bytes, at which it would otherwise end.
    // Format 3 is float, with one channel, 4 bytes a frame and 32 bits a sample; the fields left
    // at zero are filled in below.
    QByteArray wav("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x03\0\x01\0\0\0\0\0\0\0\0\0\x04\0\x20\0data\0\0\0\0", 44);
    // 36 is the 44-byte header without the first 8 bytes; with 64000 bytes of samples the field
    // holds 64036.
    qToLittleEndian<quint32>(quint32(36 + samples.size()), wav.data() + 4);
    qToLittleEndian<quint32>(kRate, wav.data() + 24);
    qToLittleEndian<quint32>(kRate * 4, wav.data() + 28);
    qToLittleEndian<quint32>(quint32(samples.size()), wav.data() + 40);
    QFile loud(QString::fromStdString(out("loud.wav")));
    ASSERT_TRUE(loud.open(QIODevice::WriteOnly));
    loud.write(wav + samples);
    loud.close();

    const std::string sound = out("loud.m4a");
    const MethodResponse answer
        = call("extractAudio", EncodableMap {{"videoPath", out("loud.wav")}, {"outPath", sound}});
    ASSERT_TRUE(answer.isSuccess()) << answer.error().message.value_or("");
    QByteArray decoded;
    ASSERT_TRUE(
        runProgram("ffmpeg", {"-v", "error", "-i", QString::fromStdString(sound), "-f", "f32le", "-"}, &decoded));
    // More than 8000 samples, half of the second, so that an almost empty result cannot pass the
    // loop below.
    ASSERT_GT(decoded.size(), kRate * 2);
    float loudest = 0;
    for (qsizetype at = 0; at + 4 <= decoded.size(); at += 4) {
        const float sample = qFromLittleEndian<float>(decoded.constData() + at);
        // Checked before the maximum is taken, because std::max keeps its first argument when the
        // second is NaN, and the bad sample would go unnoticed.
        ASSERT_TRUE(std::isfinite(sample)) << at;
        loudest = std::max(loudest, std::abs(sample));
    }
    // Lossy coding can overshoot full scale a little around clipped samples, so the bound is 2 and
    // not 1; values let through unclipped would be far beyond it.
    EXPECT_LT(loudest, 2.0f);
}
