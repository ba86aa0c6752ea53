/*
 * Checks how dubbed speech segments are joined into one raw PCM track and how that track becomes a
 * WAV file. The fixture's tests work on real files in a temporary folder: they hand segment files
 * and artifacts to the assembler and then compare the bytes on disk. appendSegment grows the track
 * inside the workspace; finalizeWav later pads or cuts that same track and writes it behind a
 * header in a file of its own. The expected sizes follow from two bytes a sample and one channel,
 * so a second takes rate * 2 bytes. The last two tests call static helpers and need no files.
 */
#include "app/utils/errors/format_error.h"
#include "plugins/zelmora_video_translate_plugin/src/progressive_dub_assembler.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;

namespace progressive_dub_assembler_test {
namespace {

// The video the segments dub, in seconds.
constexpr double kVideoSeconds = 10.0;

// Members are destroyed in reverse order of declaration, so the assembler is gone before the
// folder with its track is deleted. Rows inside one test share the folder and have to reset the
// track themselves.
class ProgressiveDubAssemblerTest : public testing::Test {
protected:
    // Drives the coroutine on the fake clock and returns its result. A failure inside the task
    // comes out of this call as an exception, which the try blocks below depend on.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(clock, std::move(task));
    }

    // Nothing here creates this folder: when a test appends without calling writeTrack first, the
    // assembler has to make it.
    QString workspace() const { return folder.filePath(u"job_1"_s); }
    QString trackPath() const { return workspace() + u"/progressive_dub.pcm"_s; }

    // The default name is shared and WriteOnly truncates, so a second call replaces the bytes of
    // the first. Give names of your own if two segments must exist at once.
    QString segment(const QByteArray &bytes, const QString &name = u"seg.pcm"_s)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The end times keep their defaults; a test whose final length matters sets them itself.
    static VideoDubSegmentArtifact artifact(qint64 rate, qint64 dubbedStart, qint64 index = 1)
    {
        VideoDubSegmentArtifact entry;
        entry.index = index;
        entry.sampleRate = rate;
        entry.dubbedStartMs = dubbedStart;
        entry.ready = true;
        return entry;
    }

    // A missing file also reads as empty, so tests that must prove no track was made ask
    // QFile::exists instead.
    QByteArray track() const
    {
        QFile file(trackPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Replaces the whole track. On failure ASSERT_TRUE leaves only this helper; the calling test
    // is marked failed but runs on.
    void writeTrack(const QByteArray &bytes)
    {
        QDir().mkpath(workspace());
        QFile file(trackPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    FakeClock clock;
    QTemporaryDir folder;
    ProgressiveDubAssembler assembler;
};

TEST_F(ProgressiveDubAssemblerTest, PlacesASegmentAtItsSampleAlignedOffsetAfterSilence)
{
    // 1001 ms at 24000 Hz is 24024 samples, or 48048 bytes. 10 ms at 22050 Hz is 220.5 samples,
    // cut to 220, or 440 bytes; an odd offset such as 441 would split a sample and garble the
    // sound after it.
    const struct {
        const char *name;
        qint64 rate;
        qint64 startMs;
        qsizetype offset;
    } rows[] = {{"24kHzAt1001ms", 24000, 1001, 48048}, {"22050HzAt10msRoundsDownToASample", 22050, 10, 440},
        {"atZero", 16000, 0, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The first row leaves 48052 bytes. Kept, they would make the next offset, 440, an
        // overlap, and the segment would be skipped.
        QFile::remove(trackPath());
        run(assembler.appendSegment(segment("ABCD"), artifact(row.rate, row.startMs), workspace(), kVideoSeconds));
        const QByteArray written = track();
        ASSERT_EQ(written.size(), row.offset + 4);
        EXPECT_EQ(written.left(row.offset), QByteArray(row.offset, '\0'));
        EXPECT_EQ(written.mid(row.offset), "ABCD");
    }
}

TEST_F(ProgressiveDubAssemblerTest, AppendsAtTheEndSkipsOverlapsAndRefusesBadParameters)
{
    // 16 kHz: 32 bytes a millisecond.
    writeTrack(QByteArray(64, 'x'));
    // 2 ms * 32 is 64, exactly the track's end: touching is not overlapping, so the bytes follow
    // with no silence between.
    run(assembler.appendSegment(segment("EQ"), artifact(16000, 2), workspace(), kVideoSeconds));
    EXPECT_EQ(track(), QByteArray(64, 'x') + "EQ");
    // One sample before the end: the earlier speech wins.
    writeTrack(QByteArray(66, 'x'));
    // At 32000 Hz 1 ms is byte 64, two short of the 66 already there. The segment is left out
    // without an exception, unlike the bad parameters below.
    run(assembler.appendSegment(segment(QByteArray(8, 'L')), artifact(32000, 1), workspace(), kVideoSeconds));
    EXPECT_EQ(track(), QByteArray(66, 'x'));

    const VideoDubSegmentArtifact invalid[] = {artifact(0, 10), artifact(24000, -1)};
    for (const VideoDubSegmentArtifact &entry : invalid) {
        try {
            run(assembler.appendSegment(segment("AB"), entry, workspace(), kVideoSeconds));
            ADD_FAILURE() << "no failure";
        } catch (const FormatError &failure) {
            EXPECT_STREQ(failure.what(), "TTS сегментінің аудио параметрлері жарамсыз");
        }
        EXPECT_EQ(track(), QByteArray(66, 'x'));
    }
}

TEST_F(ProgressiveDubAssemblerTest, TimesPastTheVideoAndItsMarginAreRefusedBeforeAByteIsWritten)
{
    // A 10-minute video: its track may reach 40 minutes (three times it and ten minutes more).
    constexpr double kTenMinutes = 600.0;
    // The first start is ten minutes counted in microseconds, which read as milliseconds is 10,000
    // minutes. The second would overflow 64 bits once multiplied by the rate. The third starts at
    // an allowed 1 s, so the rate alone has to cause the refusal.
    const struct {
        const char *name;
        qint64 rate;
        qint64 startMs;
    } rows[] = {
        {"microsecondsSentAsMilliseconds", 24000, 600'000'000},
        {"overflowsTheOffset", 24000, std::numeric_limits<qint64>::max() / 4},
        {"rateOfNoSound", 1'000'000'000, 1000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        try {
            run(assembler.appendSegment(segment("ABCD"), artifact(row.rate, row.startMs), workspace(), kTenMinutes));
            ADD_FAILURE() << "no failure";
        } catch (const FormatError &failure) {
            EXPECT_STREQ(failure.what(), "TTS сегментінің аудио параметрлері жарамсыз");
        }
        EXPECT_FALSE(QFile::exists(trackPath()));
    }
    // Speech may run past the picture's end: a one-second video's dub may start at 5 s.
    run(assembler.appendSegment(segment("ABCD"), artifact(16000, 5000), workspace(), 1.0));
    // The bound for this video is 3 * 1 s + 600 s = 603 s, so 5 s passes: 160000 bytes of silence,
    // then the 4 of the segment.
    EXPECT_EQ(track().size(), 5000 * 32 + 4);

    // The last entry's end is bounded the same way when the track is finished.
    VideoDubSegmentArtifact last = artifact(16000, 0, 2);
    last.dubbedEndMs = 600'000'000;
    try {
        run(assembler.finalizeWav(folder.filePath(u"d.wav"_s), {last}, workspace(), kTenMinutes));
        ADD_FAILURE() << "no failure";
    } catch (const FormatError &failure) {
        EXPECT_STREQ(failure.what(), "TTS сегментінің аудио параметрлері жарамсыз");
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(u"d.wav"_s)));
    EXPECT_EQ(track().size(), 5000 * 32 + 4);
}

TEST_F(ProgressiveDubAssemblerTest, AFailedAppendLeavesTheTrackAsItWas)
{
    writeTrack(QByteArray(10, 'x'));
    // A folder in place of the segment file: it opens but cannot be read.
    const QString unreadable = folder.filePath(u"folder.pcm"_s);
    QDir().mkpath(unreadable);
    // The start at 100 ms is byte 3200, so 3190 bytes of silence would be due before the segment.
    // Finding the track still at 10 bytes shows that no padding is left behind when the read
    // fails.
    EXPECT_ANY_THROW(run(assembler.appendSegment(unreadable, artifact(16000, 100), workspace(), kVideoSeconds)));
    EXPECT_EQ(track(), QByteArray(10, 'x'));
    EXPECT_ANY_THROW(run(
        assembler.appendSegment(folder.filePath(u"missing.pcm"_s), artifact(16000, 100), workspace(), kVideoSeconds)));
    EXPECT_EQ(track(), QByteArray(10, 'x'));
    // The same segment lands once it can be read.
    run(assembler.appendSegment(segment("OK"), artifact(16000, 100), workspace(), kVideoSeconds));
    EXPECT_EQ(track().size(), 3202);
}

TEST_F(ProgressiveDubAssemblerTest, FinalisesToTheVideosLengthBehindAWavHeader)
{
    const auto entry = [](qint64 index, qint64 rate, qint64 endMs, qint64 dubbedEndMs) {
        VideoDubSegmentArtifact last = artifact(rate, 0, index);
        last.endMs = endMs;
        last.dubbedEndMs = dubbedEndMs;
        return last;
    };
    // The length is the last dubbed end plus the video left after the last source end. First row:
    // 5000 + (6000 - 4000) = 7000 ms at 48 bytes each is 336000. Second: 1001 ms at 22050 Hz is
    // 44144.1 bytes, raised to the whole sample at 44146. Third: with the duration unknown no tail
    // is added, so 5000 ms gives 240000.
    const struct {
        const char *name;
        QList<VideoDubSegmentArtifact> entries;
        double videoSeconds;
        qint64 total;
    } rows[] = {
        {"tailAfterTheLastPassage", {entry(1, 24000, 1000, 1200), entry(2, 24000, 4000, 5000)}, 6.0, 336000},
        {"oddBytesRoundUp", {entry(1, 22050, 1001, 1001)}, 1.0, 44146},
        {"unknownDuration", {entry(1, 24000, 4000, 5000)}, 0.0, 240000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // 1000 bytes is shorter than each row's total, so padding is needed every time and the old
        // speech must survive in front of it.
        writeTrack(QByteArray(1000, 'x'));
        const QString wav = folder.filePath(u"out/dubbed.wav"_s);
        EXPECT_EQ(run(assembler.finalizeWav(wav, row.entries, workspace(), row.videoSeconds)), wav);
        EXPECT_EQ(QFileInfo(trackPath()).size(), row.total);
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_EQ(bytes.size(), row.total + 44);
        // The RIFF size at byte 4 counts what follows it, the data plus 36 header bytes; the rate
        // is at byte 24 and the data size at byte 40.
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), quint32(row.total + 36));
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 24), quint32(row.entries.first().sampleRate));
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(row.total));
        EXPECT_EQ(bytes.mid(44, 1000), QByteArray(1000, 'x'));
        EXPECT_EQ(bytes.mid(1044), QByteArray(row.total - 1000, '\0'));
    }
    // A longer track is cut.
    writeTrack(QByteArray(100, 'x'));
    // 1 ms at 16 kHz is 32 bytes, so the 100-byte track loses its last 68.
    run(assembler.finalizeWav(folder.filePath(u"short.wav"_s), {entry(1, 16000, 1, 1)}, workspace(), 0));
    EXPECT_EQ(track(), QByteArray(32, 'x'));
}

TEST_F(ProgressiveDubAssemblerTest, FinalisingRefusesWhatCannotMakeOneTrack)
{
    VideoDubSegmentArtifact first = artifact(24000, 0, 1);
    VideoDubSegmentArtifact second = artifact(22050, 0, 2);
    VideoDubSegmentArtifact notReady = first;
    notReady.ready = false;
    // A server's time whose track in bytes passes 64 bits and, far before that, what a WAV header states.
    VideoDubSegmentArtifact endless = first;
    endless.dubbedEndMs = 300'000'000'000'000;
    // No row writes a track, so the last one also proves an order: the impossible length is
    // reported before the missing track is.
    const struct {
        const char *name;
        QList<VideoDubSegmentArtifact> entries;
        const char *message;
    } rows[] = {
        {"mixedRates", {first, second}, "TTS sample rate мәндері сәйкес емес"},
        {"noneReady", {notReady}, "TTS аудиосы дайын емес"},
        {"noTrack", {first}, "PCM workspace жоқ"},
        {"pastWhatAWavStates", {endless}, "TTS сегментінің аудио параметрлері жарамсыз"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        try {
            run(assembler.finalizeWav(folder.filePath(u"d.wav"_s), row.entries, workspace(), 1.0));
            ADD_FAILURE() << "no failure";
        } catch (const std::exception &failure) {
            EXPECT_STREQ(failure.what(), row.message);
        }
    }
}

TEST(ProgressiveDubWavHeader, StatesNumbersPastThirtyTwoBitsByTheirLowBits)
{
    // The low 32 bits of the largest qint64 are all ones. The byte rate at offset 28 is twice the
    // sample rate, so its lowest bit is 0 and it reads 0xFFFFFFFE.
    const qint64 largest = std::numeric_limits<qint64>::max();
    const QByteArray header = ProgressiveDubAssembler::wavHeader(largest, largest);
    ASSERT_EQ(header.size(), 44);
    EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 4), 35u); // 0xFFFFFFFF + 36, wrapped
    EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 24), 0xFFFFFFFFu);
    EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 28), 0xFFFFFFFEu);
    EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 40), 0xFFFFFFFFu);
}

TEST(ProgressiveDubTimeline, KeepsReadyEntriesInSourceOrder)
{
    VideoDubSegmentArtifact late;
    late.startMs = 5000;
    late.ready = true;
    VideoDubSegmentArtifact early = late;
    early.startMs = 100;
    VideoDubSegmentArtifact waiting = late;
    // Starting at 0, this entry would come first if entries that are not ready were kept.
    waiting.startMs = 0;
    waiting.ready = false;
    const QList<DubSegment> timeline = ProgressiveDubAssembler::timeline({late, waiting, early});
    ASSERT_EQ(timeline.size(), 2);
    EXPECT_EQ(timeline[0].startMs, 100);
    EXPECT_EQ(timeline[1].startMs, 5000);
}

} // namespace
} // namespace progressive_dub_assembler_test
