#include "app/widgets/kit/pull_to_refresh.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// A list taller than its view, wrapped with a refresh that waits on the fake clock.
struct PulledList {
    explicit PulledList(PullToRefresh::Edge edge)
    {
        auto *area = new QScrollArea;
        auto *content = new QWidget;
        content->setMinimumHeight(2000);
        area->setWidget(content);
        pull = std::make_unique<PullToRefresh>(
            area,
            [this]() -> QCoro::Task<> {
                ++started;
                co_await clock.delay(std::chrono::seconds(1));
            },
            edge);
        pull->setAttribute(Qt::WA_DontShowOnScreen);
        pull->resize(300, 400);
        pull->show();
    }

    QScrollBar &bar() { return *pull->area()->verticalScrollBar(); }
    // One wheel notch; positive scrolls towards the top.
    void wheel(int delta)
    {
        QWidget *viewport = pull->area()->viewport();
        const QPointF at(10, 10);
        QWheelEvent event(
            at, viewport->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }

    FakeClock clock;
    std::unique_ptr<PullToRefresh> pull;
    int started = 0;
};

TEST(PullToRefresh, ScrollingOnPastThePullEdgeRefreshesOnceUntilItEnds)
{
    const struct {
        const char *name;
        PullToRefresh::Edge edge;
        int pullDelta;
    } rows[] = {{"top", PullToRefresh::Edge::Top, 120}, {"bottom", PullToRefresh::Edge::Bottom, -120}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PulledList list(row.edge);
        list.bar().setValue(row.edge == PullToRefresh::Edge::Top ? list.bar().minimum() : list.bar().maximum());
        list.wheel(row.pullDelta);
        EXPECT_EQ(list.started, 0);
        list.wheel(row.pullDelta);
        EXPECT_EQ(list.started, 1);
        EXPECT_TRUE(list.pull->isRefreshing());
        // Pulling again while it runs starts nothing.
        list.wheel(row.pullDelta);
        list.wheel(row.pullDelta);
        EXPECT_EQ(list.started, 1);
        runTask(list.clock, list.clock.delay(std::chrono::seconds(2)));
        EXPECT_FALSE(list.pull->isRefreshing());
    }
}

TEST(PullToRefresh, AWheelAwayFromThePullEdgeOnlyScrolls)
{
    PulledList list(PullToRefresh::Edge::Top);
    list.bar().setValue(list.bar().maximum() / 2);
    for (int notch = 0; notch < 4; ++notch)
        list.wheel(120);
    EXPECT_EQ(list.started, 0);
}

} // namespace
