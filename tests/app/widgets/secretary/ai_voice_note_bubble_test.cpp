/*
 * Exercises the playback bubble of a voice note: its length text and wave, play and pause, failure
 * display and deletion. Bubbles share one active slot, so starting one pauses the other, and the
 * tests read this both from the bubbles and from the call log that all fake players of a test
 * write to. Time moves only through the fake clock, which also drives the end of a note and the
 * hiding of the failure message.
 */
#include "app/widgets/secretary/ai_voice_note_bubble.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct BubbleFixture : ::testing::Test {
    QTemporaryDir scratch;
    FakeClock clock;
    std::shared_ptr<FakeAudioPlayer::Log> log = std::make_shared<FakeAudioPlayer::Log>();

    AiVoiceNote note(const QString &id, double seconds)
    {
        AiVoiceNote made;
        made.id = id;
        made.path = scratch.filePath(id + u".wav"_s);
        made.name = u"Дыбыс жазбасы"_s;
        made.seconds = seconds;
        made.createdAt = QDateTime::fromMSecsSinceEpoch(FakeClock::kDefaultStartUtcMs, Qt::UTC);
        // A real tone of the given length is written, so the path names an existing WAV file and
        // its audio agrees with `seconds`.
        writePcm16Wav(made.path.toStdString(), pcm16Tone(seconds, 16000), 16000);
        return made;
    }
    std::unique_ptr<AiVoiceNoteBubble> bubble(const QString &id, double seconds)
    {
        return std::make_unique<AiVoiceNoteBubble>(note(id, seconds), clock, FakeAudioPlayer::factory(log, &clock));
    }
};

TEST(AiVoiceNoteBubbleText, LengthAndPlaceholderWave)
{
    // A length of zero yields no text. Other lengths round up to whole seconds, so 0.4 shows 0:01
    // and 65.2 becomes 66 s, shown as 1:06.
    EXPECT_FALSE(AiVoiceNoteBubble::lengthText(0));
    EXPECT_EQ(AiVoiceNoteBubble::lengthText(0.4), u"0:01"_s);
    EXPECT_EQ(AiVoiceNoteBubble::lengthText(65.2), u"1:06"_s);
    EXPECT_EQ(AiVoiceNoteBubble::lengthText(600), u"10:00"_s);

    // Without levels a fixed pattern of 24 bars stands in; levels that are given come back
    // unchanged, whatever their number.
    const QList<double> placeholder = AiVoiceNoteBubble::waveLevels({});
    ASSERT_EQ(placeholder.size(), 24);
    EXPECT_DOUBLE_EQ(placeholder[0], 0.2);
    EXPECT_DOUBLE_EQ(placeholder[1], 0.6375);
    EXPECT_DOUBLE_EQ(placeholder[2], 0.3875);
    EXPECT_EQ(AiVoiceNoteBubble::waveLevels({0.5, 1}), (QList<double> {0.5, 1}));
}

TEST_F(BubbleFixture, SecondPlayPausesTheFirstWhichResumes)
{
    auto first = bubble(u"a"_s, 5);
    auto second = bubble(u"b"_s, 5);
    runTask(clock, first->toggle());
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(AiVoiceNoteBubble::active(), first.get());
    clock.advance(1s);
    runTask(clock, second->toggle());
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(second->isPlaying());
    EXPECT_EQ(AiVoiceNoteBubble::active(), second.get());
    runTask(clock, first->toggle());
    EXPECT_TRUE(first->isPlaying());
    EXPECT_FALSE(second->isPlaying());
    // The last play follows without another setFile: the first bubble keeps its loaded file while
    // paused and resumes from there.
    EXPECT_EQ(log->calls,
        (QStringList {
            u"setFile a.wav"_s, u"play"_s, u"pause"_s, u"setFile b.wav"_s, u"play"_s, u"pause"_s, u"play"_s}));
    runTask(clock, AiVoiceNoteBubble::stopPlayback());
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(AiVoiceNoteBubble::active(), nullptr);
}

TEST_F(BubbleFixture, FinishedNoteRestartsFromTheBeginning)
{
    auto one = bubble(u"a"_s, 1);
    runTask(clock, one->toggle());
    clock.advance(2s);
    EXPECT_FALSE(one->isPlaying());
    runTask(clock, one->toggle());
    EXPECT_TRUE(one->isPlaying());
    // Skips the setFile and play of the first round. The finished note must seek to 0 before it
    // plays again, without loading the file anew.
    EXPECT_EQ(log->calls.mid(2), (QStringList {u"seek 0"_s, u"play"_s}));
}

TEST_F(BubbleFixture, DisablingOrDeletingStopsPlayback)
{
    auto one = bubble(u"a"_s, 5);
    runTask(clock, one->toggle());
    one->setActionsEnabled(false);
    clock.advance(0ms);
    EXPECT_FALSE(one->isPlaying());
    EXPECT_EQ(log->calls.last(), u"pause"_s);
    runTask(clock, one->toggle()); // ignored while disabled
    EXPECT_FALSE(one->isPlaying());

    one->setActionsEnabled(true);
    runTask(clock, one->toggle());
    QStringList seenAtDelete;
    // Copies the log at the moment the handler runs, which proves that the pause came before the
    // deletion was reported and not after it.
    one->onDelete = [&] { seenAtDelete = log->calls; };
    one->choose(u"delete"_s);
    ASSERT_FALSE(seenAtDelete.isEmpty());
    EXPECT_EQ(seenAtDelete.last(), u"pause"_s);
}

TEST_F(BubbleFixture, LoadFailureShowsTheMessageForFourSeconds)
{
    log->failing = u"setFile"_s;
    // Only one load fails, and the message time is counted from that failure: it still shows at
    // 3900 ms and is gone at exactly 4000 ms.
    log->failuresLeft = 1;
    auto one = bubble(u"a"_s, 5);
    runTask(clock, one->toggle());
    EXPECT_FALSE(one->isPlaying());
    EXPECT_FALSE(one->isLoading());
    EXPECT_TRUE(one->showsFailure());
    clock.advance(3900ms);
    EXPECT_TRUE(one->showsFailure());
    clock.advance(100ms);
    EXPECT_FALSE(one->showsFailure());
}

TEST_F(BubbleFixture, ReportedLengthWinsOverTheNotes)
{
    auto one = bubble(u"a"_s, 0);
    EXPECT_FALSE(one->shownLength());
    // The note carries no length, so nothing is shown until the player has loaded the file and
    // reports 65.2 s, which rounds up to 1:06.
    log->reportedDuration = std::optional<std::chrono::milliseconds>(65200ms);
    runTask(clock, one->toggle());
    EXPECT_EQ(one->shownLength(), u"1:06"_s);
}

} // namespace
