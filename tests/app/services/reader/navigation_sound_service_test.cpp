#include "app/services/reader/navigation_sound_service.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(NavigationSoundService, ClicksWithTheGlassSoundAtItsVolume)
{
    FakeClock clock;
    auto log = std::make_shared<FakeAudioPlayer::Log>();
    NavigationSoundService sound(FakeAudioPlayer::factory(log));
    runTask(clock, sound.play());
    runTask(clock, sound.play());
    const QStringList click {u"stop"_s, u"setAsset assets/sounds/navigation_glass.wav"_s, u"volume 0.45"_s, u"play"_s};
    EXPECT_EQ(log->calls, click + click);
    EXPECT_EQ(log->created, 1);
}

TEST(NavigationSoundService, AClickDuringAClickIsDroppedAndTheNextOneSounds)
{
    FakeClock clock;
    auto log = std::make_shared<FakeAudioPlayer::Log>();
    NavigationSoundService sound(FakeAudioPlayer::factory(log));
    log->hold(u"play"_s);
    QCoro::Task<> first = sound.play();
    runTask(clock, sound.play()); // returns at once, dropped
    EXPECT_TRUE(sound.isPlaying());
    log->release();
    runTask(clock, std::move(first));
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_EQ(log->count(u"play"_s), 1);
    runTask(clock, sound.play());
    EXPECT_EQ(log->count(u"play"_s), 2);
}

TEST(NavigationSoundService, DisposingWhileAClickLoadsSilencesItAndLaterClicks)
{
    FakeClock clock;
    auto log = std::make_shared<FakeAudioPlayer::Log>();
    NavigationSoundService sound(FakeAudioPlayer::factory(log));
    log->hold(u"setAsset"_s);
    QCoro::Task<> click = sound.play();
    runTask(clock, sound.dispose());
    log->release();
    runTask(clock, std::move(click));
    runTask(clock, sound.play());
    EXPECT_EQ(log->count(u"play"_s), 0);
    EXPECT_EQ(log->count(u"dispose"_s), 1);
}

TEST(NavigationSoundService, AFailedClickIsSilentAndFreesTheNextOne)
{
    FakeClock clock;
    auto log = std::make_shared<FakeAudioPlayer::Log>();
    NavigationSoundService sound(FakeAudioPlayer::factory(log));
    log->failing = u"setAsset"_s;
    log->failuresLeft = 1;
    EXPECT_NO_THROW(runTask(clock, sound.play()));
    EXPECT_FALSE(sound.isPlaying());
    runTask(clock, sound.play());
    EXPECT_EQ(log->count(u"play"_s), 1);
}
