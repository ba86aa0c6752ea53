/*
 * Sends wheel and mouse events straight to a scroll area's viewport and counts how often
 * PullToRefresh starts its task. The task waits two seconds on a FakeClock, so a refresh stays in
 * progress until the test moves the clock. That makes it possible to check both that a second pull
 * is ignored meanwhile and that the indicator goes away afterwards.
 */
#include "app/widgets/kit/pull_to_refresh.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

void wheel(QWidget *target, int delta)
{
    // The distance goes in the angle delta, where 120 is one wheel notch and a positive value
    // turns towards the top.
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

TEST(PullToRefresh, AWheelOrDragPastTheTopRefreshesOnceAtATime)
{
    FakeClock clock;
    int started = 0;
    auto *scroll = new QScrollArea;
    auto *content = new QWidget;
    // Taller than the 600 pixel window, so the scroll bar has a range; without it setValue(300)
    // would be clamped to 0.
    content->setMinimumHeight(2000);
    scroll->setWidget(content);
    PullToRefresh pull(scroll, [&]() -> QCoro::Task<> {
        ++started;
        co_await clock.delay(2s);
    });
    pull.resize(400, 600);
    pull.show();
    QWidget *viewport = scroll->viewport();
    auto *indicator = pull.findChild<QWidget *>(u"pull-to-refresh-indicator"_s);

    wheel(viewport, 120);
    EXPECT_EQ(started, 0); // one notch is not enough
    wheel(viewport, 120);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(pull.isRefreshing());
    EXPECT_FALSE(indicator->isHidden());
    wheel(viewport, 240);
    EXPECT_EQ(started, 1); // one at a time
    clock.advance(2s);
    EXPECT_FALSE(pull.isRefreshing());
    EXPECT_TRUE(indicator->isHidden());

    // Away from the top the wheel only scrolls.
    scroll->verticalScrollBar()->setValue(300);
    wheel(viewport, 240);
    EXPECT_EQ(started, 1);
    scroll->verticalScrollBar()->setValue(0);

    // A drag from y 10 to y 100 pulls down 90 pixels, and the refresh starts without a release.
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent move(
        QEvent::MouseMove, QPointF(10, 100), QPointF(10, 100), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_EQ(started, 2);
    clock.advance(2s);
    EXPECT_FALSE(pull.isRefreshing());
}

} // namespace
