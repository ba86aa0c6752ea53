#pragma once

#include <QDateTime>
#include <QList>
#include <QSizeF>
#include <QString>
#include <algorithm>

// The arithmetic of the discovery view's shelves: how many columns a width holds, which items fill whole rows,
// and the sizes of covers and cards. Widget-free, so the layout rules are tested without pixels.
class DiscoveryShelfLayout {
public:
    static constexpr qreal kGap = 12;
    static constexpr int kBookMaxColumns = 8;
    static constexpr qreal kBookNarrow = 96;
    static constexpr qreal kBookWide = 150;
    static constexpr int kMediaMaxColumns = 6;
    static constexpr qreal kMediaNarrow = 150;
    static constexpr qreal kMediaWide = 220;
    // The view's content is never wider than this.
    static constexpr qreal kMaxContentWidth = 1280;

    // Large text: a 14-point text scaled beyond 20 points.
    static bool largeText(qreal textScale) { return 14 * textScale > 20; }

    // floor((w + gap) / (m + gap)) clamped to 2..maxColumns, m being the narrow minimum below 600 and the wide one
    // from there, 1.4 times larger with large text.
    static int columnsFor(int maxColumns, qreal width, qreal narrow, qreal wide, qreal textScale);
    static int bookColumns(qreal width, qreal textScale);
    static int mediaColumns(qreal width, qreal textScale);
    static qreal cardWidth(qreal width, int columns);
    // The cover of a book card cw wide: max(cw - 18, 1) by clamp(1.35 cw, 110, 260).
    static QSizeF bookCover(qreal cardWidth);

    // How many of n items fill whole rows of c columns, r rows at most; fewer than a row are all shown.
    static qsizetype fillCount(qsizetype n, int columns, int rows);
    template<typename T>
    static QList<T> fillRows(const QList<T> &items, int columns, int rows)
    {
        return items.mid(0, fillCount(items.size(), columns, rows));
    }

    // A continue-reading card: 0.43 of the width, 140 to 190.
    static qreal continueCardWidth(qreal width) { return std::clamp(0.43 * width, 140.0, 190.0); }
    // round(p x 100) within 0..100, and the bar's value within 0..1.
    static int progressPercent(double progress);
    static double progressBarValue(double progress) { return std::clamp(progress, 0.0, 1.0); }

    // "Бүгінгі ұсынылым · " and the day and month of `time` without leading zeros.
    static QString dailyPickLine(const QDateTime &time);
};
