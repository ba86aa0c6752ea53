#include "app/services/reader/page_turn_sound_service.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct SoundFixture {
    FakeClock clock;
    std::shared_ptr<FakeAudioPlayer::Log> log = std::make_shared<FakeAudioPlayer::Log>();
    PageTurnSoundService sound {FakeAudioPlayer::factory(log)};

    void finish(std::vector<QCoro::Task<>> &tasks)
    {
        for (QCoro::Task<> &task : tasks)
            runTask(clock, std::move(task));
    }
};

} // namespace

TEST(PageTurnSoundService, LoadsThePageTurnSoundOnceAtItsVolume)
{
    SoundFixture f;
    runTask(f.clock, f.sound.prepare());
    runTask(f.clock, f.sound.prepare());
    EXPECT_TRUE(f.sound.isReady());
    EXPECT_EQ(f.log->calls, (QStringList {u"setAsset assets/sounds/page_turn.wav"_s, u"volume 0.55"_s}));
    EXPECT_EQ(f.log->created, 1);
}

TEST(PageTurnSoundService, EachPlayRestartsTheSoundFromTheStart)
{
    SoundFixture f;
    runTask(f.clock, f.sound.play());
    runTask(f.clock, f.sound.play());
    EXPECT_EQ(
        f.log->calls.mid(2), (QStringList {u"pause"_s, u"seek 0"_s, u"play"_s, u"pause"_s, u"seek 0"_s, u"play"_s}));
}

TEST(PageTurnSoundService, ABurstOfPlaysWhileLoadingGivesOneSound)
{
    SoundFixture f;
    f.log->hold(u"setAsset"_s);
    std::vector<QCoro::Task<>> tasks;
    for (int i = 0; i < 4; ++i)
        tasks.push_back(f.sound.play());
    f.log->release();
    f.finish(tasks);
    EXPECT_EQ(f.log->count(u"play"_s), 1);
    EXPECT_EQ(f.log->count(u"setAsset assets/sounds/page_turn.wav"_s), 1);
}

TEST(PageTurnSoundService, OnlyTheNewestOfPlaysQueuedBehindAPlayingOneSounds)
{
    SoundFixture f;
    runTask(f.clock, f.sound.prepare());
    f.log->hold(u"pause"_s);
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(f.sound.play()); // waits in its pause while the next two queue
    tasks.push_back(f.sound.play());
    tasks.push_back(f.sound.play());
    f.log->release();
    f.finish(tasks);
    // The first was overtaken during its pause; the second was overtaken before its turn; the third plays.
    EXPECT_EQ(f.log->count(u"play"_s), 1);
    EXPECT_EQ(f.log->count(u"pause"_s), 2);
}

TEST(PageTurnSoundService, AStopSilencesThePlaysQueuedBeforeIt)
{
    SoundFixture f;
    f.log->hold(u"setAsset"_s);
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(f.sound.play());
    tasks.push_back(f.sound.play());
    tasks.push_back(f.sound.stop());
    f.log->release();
    f.finish(tasks);
    EXPECT_EQ(f.log->count(u"play"_s), 0);
    EXPECT_EQ(f.log->calls.last(), u"pause"_s);
    runTask(f.clock, f.sound.play()); // a play after the stop sounds again
    EXPECT_EQ(f.log->count(u"play"_s), 1);
}

TEST(PageTurnSoundService, NothingSoundsAfterDisposeAndASecondDisposeIsHarmless)
{
    SoundFixture f;
    runTask(f.clock, f.sound.prepare());
    f.log->hold(u"pause"_s);
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(f.sound.play()); // a turn queued just before the view goes away
    tasks.push_back(f.sound.dispose());
    f.log->release();
    f.finish(tasks);
    runTask(f.clock, f.sound.dispose());
    runTask(f.clock, f.sound.play());
    runTask(f.clock, f.sound.prepare());
    EXPECT_EQ(f.log->count(u"play"_s), 0);
    EXPECT_EQ(f.log->count(u"dispose"_s), 1);
    EXPECT_FALSE(f.sound.isReady());
}

TEST(PageTurnSoundService, AFailedLoadStaysSilentAndTheNextPrepareLoadsAgain)
{
    SoundFixture f;
    f.log->failing = u"setAsset"_s;
    f.log->failuresLeft = 1;
    runTask(f.clock, f.sound.play()); // never fails to its caller
    EXPECT_FALSE(f.sound.isReady());
    EXPECT_EQ(f.log->count(u"play"_s), 0);
    runTask(f.clock, f.sound.prepare());
    EXPECT_TRUE(f.sound.isReady());
    EXPECT_EQ(f.log->count(u"setAsset assets/sounds/page_turn.wav"_s), 2);
    EXPECT_EQ(f.log->created, 1);
}

TEST(PageTurnSoundService, APlaybackFailureReachesNoCaller)
{
    SoundFixture f;
    f.log->failing = u"play"_s;
    f.log->failuresLeft = 1;
    EXPECT_NO_THROW(runTask(f.clock, f.sound.play()));
    runTask(f.clock, f.sound.play());
    EXPECT_EQ(f.log->count(u"play"_s), 2);
}
