/*
 * Drives the scroll surface over a real, shown scroll area and checks what it reads, what a jump
 * changes and when a queued callback runs.
 */
#include "app/widgets/articles/article_scroll_area_surface.h"
#include "tests/support/run_task.h"

#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

TEST(ArticleScrollAreaSurface, ReadsAndMovesTheScrollAreaAndRunsAfterTheNextTurn)
{
    QScrollArea area;
    area.resize(300, 400);
    auto *content = new QWidget;
    // A content height of 2000 in an area 400 high leaves a range of at least 1600, clear of the
    // 1500 bound below.
    content->setFixedSize(280, 2000);
    area.setWidget(content);
    ArticleScrollAreaSurface surface(&area);
    area.show();
    runPendingEvents();

    const std::optional<ArticleScrollMetrics> metrics = surface.metrics();
    ASSERT_TRUE(metrics.has_value());
    EXPECT_EQ(metrics->maxExtent, area.verticalScrollBar()->maximum());
    EXPECT_GT(metrics->maxExtent, 1500);
    EXPECT_EQ(metrics->viewportHeight, area.viewport()->height());

    int scrolls = 0;
    QObject::connect(&surface, &ArticleScrollAreaSurface::scrolled, [&scrolls] { ++scrolls; });
    // Scroll bars hold whole numbers, so 700.4 lands on 700.
    surface.jumpTo(700.4);
    EXPECT_EQ(surface.metrics()->offset, 700);
    EXPECT_EQ(scrolls, 1);

    bool ran = false;
    surface.afterNextFrame([&ran] { ran = true; });
    EXPECT_FALSE(ran);
    runPendingEvents();
    EXPECT_TRUE(ran);
}
