/*
 * Checks that a reading session counts once, after sixty unbroken seconds in front with content
 * loaded. Loading, being in front and not being disposed are all conditions that must hold when
 * start is called; a fake clock then drives the timer.
 */
#include "app/services/reader/reading_session.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ReadingSession, CountsAfterSixtySecondsInFrontOnly)
{
    FakeClock clock;
    int counted = 0;
    ReadingSession session(clock, [&] { ++counted; });
    session.setInFront(false);
    session.setContentLoaded(true);
    session.start();
    EXPECT_FALSE(session.sessionStart()); // opened in the background: no session

    session.setInFront(true);
    session.start(true);
    clock.advance(59s);
    EXPECT_EQ(counted, 0);
    clock.advance(1s);
    EXPECT_EQ(counted, 1);
    EXPECT_TRUE(session.isCounted());
    // Two more minutes must not call the callback again.
    clock.advance(120s);
    EXPECT_EQ(counted, 1);
}

TEST(ReadingSession, AResumeAfterFortySecondsStartsAFreshSixtySecondSession)
{
    FakeClock clock;
    int counted = 0;
    ReadingSession session(clock, [&] { ++counted; });
    session.setContentLoaded(true);
    session.start();
    clock.advance(40s);
    session.setInFront(false);
    session.pause();
    clock.advance(300s);
    // pause froze the time at 40; the 300 seconds in the background add nothing.
    EXPECT_EQ(session.elapsedSeconds(), 40);

    session.setInFront(true);
    session.start(true);
    // The forty seconds are discarded. Had they been kept, the session would count after twenty
    // more.
    EXPECT_EQ(session.elapsedSeconds(), 0);
    clock.advance(59s);
    EXPECT_EQ(counted, 0);
    clock.advance(1s);
    EXPECT_EQ(counted, 1);
}

TEST(ReadingSession, DisposedOrWithoutContentNeverStarts)
{
    FakeClock clock;
    ReadingSession session(clock, [] {});
    session.start();
    EXPECT_FALSE(session.isTimerArmed());
    session.setContentLoaded(true);
    // Content is loaded by now, so only the disposal can hold the timer back.
    session.dispose();
    session.start();
    EXPECT_FALSE(session.isTimerArmed());
}
