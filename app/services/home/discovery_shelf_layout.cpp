/*
 * Works out the sizes of the discovery shelves from the width at hand: how many columns fit, how
 * wide a card and its cover are, and how many items fill whole rows. It also formats progress and
 * the daily pick's date.
 */
#include "app/services/home/discovery_shelf_layout.h"

#include "app/services/home/home_discovery_texts.h"

#include <cmath>

int DiscoveryShelfLayout::columnsFor(int maxColumns, qreal width, qreal narrow, qreal wide, qreal textScale)
{
    qreal minimum = width < 600 ? narrow : wide;
    if (largeText(textScale))
        minimum *= 1.4;
    // n cards have only n - 1 gaps between them, so one gap is added to the width before dividing.
    // maxColumns must be at least 2 for the clamp.
    const int columns = int(std::floor((width + kGap) / (minimum + kGap)));
    return std::clamp(columns, 2, maxColumns);
}

int DiscoveryShelfLayout::bookColumns(qreal width, qreal textScale)
{
    return columnsFor(kBookMaxColumns, width, kBookNarrow, kBookWide, textScale);
}

int DiscoveryShelfLayout::mediaColumns(qreal width, qreal textScale)
{
    return columnsFor(kMediaMaxColumns, width, kMediaNarrow, kMediaWide, textScale);
}

qreal DiscoveryShelfLayout::cardWidth(qreal width, int columns)
{
    return (width - kGap * (columns - 1)) / columns;
}

QSizeF DiscoveryShelfLayout::bookCover(qreal cardWidth)
{
    return {std::max(cardWidth - 18, 1.0), std::clamp(1.35 * cardWidth, 110.0, 260.0)};
}

qsizetype DiscoveryShelfLayout::fillCount(qsizetype n, int columns, int rows)
{
    if (columns < 1 || n < columns)
        return n;
    const qsizetype k = std::min<qsizetype>(n, qsizetype(columns) * std::max(rows, 0));
    // Cuts off a partly filled last row: 11 items in 4 columns and 3 rows give 8. Fewer items than
    // columns are all kept.
    return k - k % columns;
}

int DiscoveryShelfLayout::progressPercent(double progress)
{
    if (!std::isfinite(progress))
        return 0;
    return int(std::clamp<double>(std::round(progress * 100), 0, 100));
}

QString DiscoveryShelfLayout::dailyPickLine(const QDateTime &time)
{
    const QDate date = time.date();
    return HomeDiscoveryTexts::dailyPickPrefix + QString::number(date.day()) + u'.' + QString::number(date.month());
}
