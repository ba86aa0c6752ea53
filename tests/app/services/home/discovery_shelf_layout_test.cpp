/*
 * Checks the arithmetic behind the home shelves: how many columns fit a width and text scale, how
 * wide cards and covers become, how many items fill whole rows, and how progress and the daily
 * line are written. The results build on each other: a column count goes into cardWidth, and that
 * width goes into bookCover. The table tests name each row through SCOPED_TRACE, so a failure
 * tells which case broke.
 */
#include "app/services/home/discovery_shelf_layout.h"
#include "tests/support/qstring_printer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kNormal = 1.0;
constexpr qreal kLarge = 1.5; // 14 points become 21

// The count does not simply grow with the width: 599 gives five columns and 600 only three, since
// another layout begins there. A scale of 20 / 14, about 1.43, still counts as normal text, while
// 1.5 costs a column at width 360.
TEST(DiscoveryShelfLayout, BookColumnsFollowTheWidthAndTheTextSize)
{
    const struct {
        const char *name;
        qreal width;
        qreal scale;
        int columns;
    } rows[] = {{"narrowEdge599", 599, kNormal, 5}, {"wideFrom600", 600, kNormal, 3},
        {"neverFewerThanTwo", 200, kNormal, 2}, {"widest1280", 1280, kNormal, 7}, {"phone360", 360, kNormal, 3},
        {"largeText360", 360, kLarge, 2}, {"scaleOf20PointsIsNotLarge", 360, 20.0 / 14, 3}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DiscoveryShelfLayout::bookColumns(row.width, row.scale), row.columns);
    }
}

TEST(DiscoveryShelfLayout, CardsAndCoversShareTheWidth)
{
    // The expected widths fit gaps of 12 between the cards: (1280 - 6 * 12) / 7 = 172.57 and (360
    // - 2 * 12) / 3 = 112. A cover is 18 narrower than its card, and its height is 1.35 times the
    // card's width: 112 gives 94 by 151.2.
    const qreal wide = DiscoveryShelfLayout::cardWidth(1280, 7);
    EXPECT_NEAR(wide, 172.57, 0.01);
    EXPECT_NEAR(DiscoveryShelfLayout::bookCover(wide).height(), 232.97, 0.01);
    const qreal phone = DiscoveryShelfLayout::cardWidth(360, 3);
    EXPECT_DOUBLE_EQ(phone, 112);
    EXPECT_DOUBLE_EQ(DiscoveryShelfLayout::bookCover(phone).width(), 94);
    EXPECT_NEAR(DiscoveryShelfLayout::bookCover(phone).height(), 151.2, 1e-9);
    // The least and the greatest cover heights.
    const qreal tiny = DiscoveryShelfLayout::cardWidth(132, DiscoveryShelfLayout::bookColumns(132, kNormal));
    EXPECT_DOUBLE_EQ(tiny, 60);
    // 1.35 * 60 is 81, which is raised to the least height of 110.
    EXPECT_EQ(DiscoveryShelfLayout::bookCover(tiny), QSizeF(42, 110));
    const qreal large = DiscoveryShelfLayout::cardWidth(612, DiscoveryShelfLayout::bookColumns(612, kLarge));
    EXPECT_DOUBLE_EQ(large, 300);
    // 1.35 * 300 is 405, which is cut to 260.
    EXPECT_DOUBLE_EQ(DiscoveryShelfLayout::bookCover(large).height(), 260);
    // 10 - 18 would be negative, so the width is held at 1.
    EXPECT_DOUBLE_EQ(DiscoveryShelfLayout::bookCover(10).width(), 1);
}

// A last row that is not full is dropped, unless it is the only one: five items in three columns
// show three, but two items show both.
TEST(DiscoveryShelfLayout, OnlyWholeRowsAreShown)
{
    const struct {
        const char *name;
        int items;
        int columns;
        int rows;
        int shown;
    } rows[] = {{"lessThanARowShowsAll", 2, 3, 2, 2}, {"fiveInThreeByTwo", 5, 3, 2, 3},
        {"sevenInThreeByTwo", 7, 3, 2, 6}, {"sevenInThreeByOne", 7, 3, 1, 3}, {"none", 0, 3, 1, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QList<int> items;
        for (int i = 0; i < row.items; ++i)
            items += i;
        const QList<int> shown = DiscoveryShelfLayout::fillRows(items, row.columns, row.rows);
        EXPECT_EQ(shown, items.mid(0, row.shown));
    }
}

TEST(DiscoveryShelfLayout, MediaColumnsAndContinueCards)
{
    EXPECT_EQ(DiscoveryShelfLayout::mediaColumns(360, kNormal), 2);
    EXPECT_EQ(DiscoveryShelfLayout::mediaColumns(1000, kNormal), 4);
    EXPECT_EQ(DiscoveryShelfLayout::mediaColumns(1280, kNormal), 5);
    // The widths fit 43 percent of the available width, held between 140 and 190: 300 gives 129
    // and is raised, 400 gives 172, and 442 gives 190.06 and is cut.
    EXPECT_DOUBLE_EQ(DiscoveryShelfLayout::continueCardWidth(300), 140);
    EXPECT_DOUBLE_EQ(DiscoveryShelfLayout::continueCardWidth(400), 172);
    EXPECT_DOUBLE_EQ(DiscoveryShelfLayout::continueCardWidth(442), 190);
    EXPECT_DOUBLE_EQ(DiscoveryShelfLayout::continueCardWidth(900), 190);
}

TEST(DiscoveryShelfLayout, ProgressIsShownWithinItsBounds)
{
    // The percent is rounded but the bar keeps the exact fraction, so 0.996 reads as 100 while the
    // bar stays at 0.996. Both are clamped at either end.
    const struct {
        const char *name;
        double progress;
        int percent;
        double bar;
    } rows[] = {{"almostDone", 0.996, 100, 0.996}, {"pastTheEnd", 1.4, 100, 1.0}, {"negative", -0.2, 0, 0.0},
        {"half", 0.5, 50, 0.5}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DiscoveryShelfLayout::progressPercent(row.progress), row.percent);
        EXPECT_DOUBLE_EQ(DiscoveryShelfLayout::progressBarValue(row.progress), row.bar);
    }
}

TEST(DiscoveryShelfLayout, TheDailyPickLineHasNoLeadingZeros)
{
    EXPECT_EQ(DiscoveryShelfLayout::dailyPickLine(QDateTime(QDate(2025, 12, 31), QTime(23, 59))),
        u"Бүгінгі ұсынылым · 31.12"_s);
    EXPECT_EQ(
        DiscoveryShelfLayout::dailyPickLine(QDateTime(QDate(2026, 1, 1), QTime(0, 0))), u"Бүгінгі ұсынылым · 1.1"_s);
    // The day comes before the month, so 5 March reads 5.3.
    EXPECT_EQ(
        DiscoveryShelfLayout::dailyPickLine(QDateTime(QDate(2026, 3, 5), QTime(9, 0))), u"Бүгінгі ұсынылым · 5.3"_s);
}

} // namespace
