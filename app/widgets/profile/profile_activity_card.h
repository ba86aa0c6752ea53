#pragma once

#include "app/models/progress/article_action_snapshot.h"
#include "app/models/progress/reader_leaderboard.h"

#include <QWidget>
#include <functional>
#include <optional>

class Clock;
class ProfilePercentileGauge;

// The reader activity card: the percentile gauge and its caption, the leaderboard's top seven and the reader's own
// place, the three counters and the newest article action memories.
class ProfileActivityCard : public QWidget {
public:
    static constexpr qsizetype kTopRows = 7;
    static constexpr qsizetype kMemories = 6;

    struct Figures {
        std::optional<double> percentile;
        std::optional<ReaderLeaderboard> leaderboard;
        qint64 likedCount = 0;
        qint64 savedCount = 0;
        qint64 readCount = 0;
        ArticleActionSnapshot snapshot;
        qint64 nowUtcMicros = 0;
    };

    // gaugeFrom: the gauge's fill shown before, where its animation starts.
    ProfileActivityCard(Clock &clock, const Figures &figures, double gaugeFrom,
        std::function<void(QString articleId)> openArticle, QWidget *parent = nullptr);

    // The caption under the gauge.
    static QString caption(const Figures &figures);
    ProfilePercentileGauge *gauge() const { return m_gauge; }

private:
    QWidget *topItem(const ReaderLeaderboardItem &item, bool mine);
    QWidget *ownRow(const ReaderLeaderboard &board);
    QWidget *memoryItem(const ArticleActionMemory &memory);

    std::function<void(QString)> m_openArticle;
    ProfilePercentileGauge *m_gauge;
};
