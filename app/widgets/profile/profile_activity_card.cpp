/*
 * Lays out one reader's activity as a white card, top to bottom, from a set of figures read once
 * in the constructor. The constructor makes the fixed parts itself and calls a row builder for
 * each leaderboard place, for the reader's own place and for each memory; missing figures drop
 * their part or put a substitute text there. The figures are not kept: afterwards the card holds
 * the gauge pointer and the open-article callback, which the memory rows call when pressed. New
 * figures therefore need a new card.
 */
#include "app/widgets/profile/profile_activity_card.h"

#include "app/controllers/profile/profile_activity_rules.h"
#include "app/controllers/profile/profile_media_rules.h"
#include "app/services/account/profile_collections.h"
#include "app/services/account/profile_texts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/profile/profile_card_parts.h"
#include "app/widgets/profile/profile_percentile_gauge.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace ProfileCardParts;

namespace {

// The number's colour and the disc's colour behind it, both as opaque ARGB.
struct BadgeColours {
    QRgb ink;
    QRgb fill;
};

// Ranks 1 to 3 have their own pair; any other number, zero and negatives included, falls to the
// green default.
BadgeColours rankColours(qint64 rank)
{
    switch (rank) {
    case 1:
        return {0xFF9A6700, 0xFFFDE68A};
    case 2:
        return {0xFF475569, 0xFFE2E8F0};
    case 3:
        return {0xFF9A3412, 0xFFFCC7A8};
    default:
        return {0xFF2F654B, 0xFFE8F1FF};
    }
}

// The match is exact, so an action in another case or with spaces around it gets the green that
// all remaining actions share.
QColor memoryColour(const QString &action)
{
    if (action == u"like"_s)
        return QColor(0xFFDC2626);
    if (action == u"save"_s)
        return QColor(0xFF0284C7);
    return QColor::fromRgba(kGreen);
}

} // namespace

// Takes the first text that can be given: the percentile, then the leaderboard summary, then the
// pending text. A percentile of 0 is still a value and wins over the leaderboard.
QString ProfileActivityCard::caption(const Figures &figures)
{
    if (figures.percentile)
        return ProfileTexts::aheadCaptionPrefix + ProfileActivityRules::formatPercentileValue(*figures.percentile)
            + ProfileTexts::aheadCaptionSuffix;
    if (const std::optional<QString> summary = ProfileActivityRules::leaderboardSummary(figures.leaderboard))
        return ProfileTexts::rankPrefix + *summary;
    return ProfileTexts::percentilePending;
}

// The widgets are made without a parent and get one when they enter a layout, so the whole tree
// ends up owned by this card.
ProfileActivityCard::ProfileActivityCard(
    Clock &clock, const Figures &figures, double gaugeFrom, std::function<void(QString)> openArticle, QWidget *parent)
    : QWidget(parent)
    , m_openArticle(std::move(openArticle))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(new MaterialIcon(MaterialIcons::insights, 22, QColor::fromRgba(kGreen)));
    header->addWidget(text(ProfileTexts::activityTitle, 12, true), 1);
    column->addLayout(header);
    column->addWidget(text(ProfileTexts::activityQuestion, 10, false, kGrey));
    // The percentile is handed over as an optional, so the gauge is there even when no value is
    // known yet.
    m_gauge = new ProfilePercentileGauge(clock, figures.percentile, gaugeFrom);
    column->addWidget(m_gauge, 0, Qt::AlignHCenter);
    auto *captionLabel = text(caption(figures), 10.5, true);
    captionLabel->setObjectName(u"profile-activity-caption"_s);
    captionLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(captionLabel);

    const std::optional<ReaderLeaderboard> &board = figures.leaderboard;
    // Without top rows the heading and the refresh line go too; the reader's own row below has its
    // own test and can still appear.
    if (board && !board->top.isEmpty()) {
        column->addWidget(text(ProfileTexts::topReaders, 11, true));
        auto *refresh
            = text(ProfileActivityRules::leaderboardRefreshLabel(*board, figures.nowUtcMicros), 9, false, kGrey);
        refresh->setObjectName(u"profile-leaderboard-refresh"_s);
        column->addWidget(refresh);
        // Stays empty when the board has no own entry or its id is blank. The isEmpty() test in
        // the loop then keeps rows that also lack an id from being marked as the reader's.
        const QString myId = board->me ? board->me->userId.trimmed() : QString();
        // mid() cuts to seven rows and simply gives fewer when the list is shorter. With ten
        // entries, the eighth to tenth are left out.
        for (const ReaderLeaderboardItem &item : board->top.mid(0, kTopRows))
            column->addWidget(topItem(item, !myId.isEmpty() && item.userId.trimmed() == myId));
    }
    // Shown even when the reader is already highlighted among the top rows, so a reader in second
    // place appears twice.
    if (board && board->me)
        column->addWidget(ownRow(*board));

    auto *pills = new QWidget;
    auto *flow = new FlowLayout(8, pills);
    flow->addWidget(metricPill(MaterialIcons::favoriteBorder, ProfileTexts::likes, figures.likedCount));
    flow->addWidget(metricPill(MaterialIcons::bookmarkBorder, ProfileTexts::saved, figures.savedCount));
    flow->addWidget(metricPill(MaterialIcons::autoStories, ProfileTexts::readCounter, figures.readCount));
    column->addWidget(pills);

    column->addWidget(text(ProfileTexts::memoriesTitle, 11, true));
    if (figures.snapshot.recent.isEmpty()) {
        auto *none = text(ProfileTexts::noMemories, 10, false, kGrey);
        none->setObjectName(u"profile-memories-empty"_s);
        column->addWidget(none);
    } else {
        // Takes the first six in the order the snapshot holds them; nothing is sorted here, so the
        // newest must already stand in front.
        for (const ArticleActionMemory &memory : figures.snapshot.recent.mid(0, kMemories))
            column->addWidget(memoryItem(memory));
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(whiteCard(content, u"profile-activity-card"_s));
}

// Builds one leaderboard row: rank badge, name over the reading totals, and league over the medal.
// The flag for the reader's own row changes the object name and the colours.
QWidget *ProfileActivityCard::topItem(const ReaderLeaderboardItem &item, bool mine)
{
    auto *row = new QWidget;
    row->setObjectName(mine ? u"profile-leaderboard-mine"_s : u"profile-leaderboard-row"_s);
    row->setAttribute(Qt::WA_StyledBackground);
    // The selector is the row's object name, so the name has to be set first. Without a selector
    // the border would pass on to the labels inside the row.
    row->setStyleSheet(u"#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"_s.arg(
        row->objectName(), mine ? u"#EFF5FF"_s : u"white"_s, mine ? u"#8BB7FF"_s : u"#E2E8F0"_s));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(10);
    const BadgeColours colours = rankColours(item.rank);
    auto *badge = new QLabel(QString::number(item.rank));
    // The style's radius of 17 is half of this side, which makes the badge a circle.
    badge->setFixedSize(34, 34);
    badge->setAlignment(Qt::AlignCenter);
    // name() gives "#RRGGBB" and drops the alpha, which loses nothing because the badge colours
    // are opaque.
    badge->setStyleSheet(u"background: %1; color: %2; border-radius: 17px; font-weight: bold;"_s.arg(
        QColor::fromRgba(colours.fill).name(), QColor::fromRgba(colours.ink).name()));
    layout->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(item.userName.isEmpty() ? ProfileTexts::anonymousReader : item.userName, 10, true, kInk, 1));
    // The total comes first, then the parts that are not zero. With 3 books and 5 articles it
    // shows 8, 5 and 3; with 3 books and no articles it shows 3 and 3; with neither, just a total
    // of 0.
    QStringList parts {ProfileTexts::readTotalPrefix + QString::number(item.booksDownloaded + item.articlesRead)};
    if (item.articlesRead > 0)
        parts << ProfileTexts::articlesPrefix + QString::number(item.articlesRead);
    if (item.booksDownloaded > 0)
        parts << ProfileTexts::booksPrefix + QString::number(item.booksDownloaded);
    texts->addWidget(text(parts.join(u" • "_s), 9, false, kGrey, 1));
    layout->addLayout(texts, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(text(item.league, 9, true, kGreen), 0, Qt::AlignRight);
    if (const std::optional<QString> medal = ProfileActivityRules::medalLabel(item.medal))
        right->addWidget(text(*medal, 9, false, 0xFF9A6700), 0, Qt::AlignRight);
    layout->addLayout(right);
    return row;
}

// Builds the reader's own place as a single line. The board must have its own entry, since it is
// dereferenced without a test; the constructor checks that before the call.
QWidget *ProfileActivityCard::ownRow(const ReaderLeaderboard &board)
{
    const ReaderLeaderboardItem &me = *board.me;
    auto *row = new QWidget;
    row->setObjectName(u"profile-leaderboard-own"_s);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(u"#profile-leaderboard-own { background: #F1F5F9; border-radius: 12px; }"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(new MaterialIcon(MaterialIcons::leaderboard, 18, QColor::fromRgba(kGreen)));
    QString line = ProfileTexts::rankPrefix + u"#"_s + QString::number(me.rank);
    // A total below 1 is left out: rank 12 of 340 reads "#12/340", while rank 12 with a total of 0
    // reads "#12".
    if (board.totalParticipants >= 1)
        line += u'/' + QString::number(board.totalParticipants);
    line += u" • "_s + ProfileTexts::readTotalPrefix + QString::number(me.booksDownloaded + me.articlesRead) + u" • "_s
        + me.league;
    auto *label = text(line, 9.5, true);
    label->setObjectName(u"profile-leaderboard-own-text"_s);
    layout->addWidget(label, 1);
    if (const std::optional<QString> medal = ProfileActivityRules::medalLabel(me.medal)) {
        auto *chip = text(*medal, 9, true, 0xFF9A6700);
        // Added behind the style text() has set, so the ink stays and the later background
        // replaces the transparent one. This works because text() writes bare declarations without
        // a selector.
        chip->setStyleSheet(chip->styleSheet() + u"background: #FDE68A; border-radius: 10px; padding: 2px 8px;"_s);
        chip->setWordWrap(false);
        layout->addWidget(chip);
    }
    return row;
}

// Builds one memory row: a coloured history icon, the title over the action and its time, and
// reading progress where the memory has any.
QWidget *ProfileActivityCard::memoryItem(const ArticleActionMemory &memory)
{
    const QString id = memory.articleId.trimmed();
    // A blank id gives an empty callback, so there is nothing to open. Otherwise the id is
    // captured by value, because the memory belongs to figures that may be gone by the time of the
    // press; the card itself outlives its rows.
    auto *item = new Pressable(id.isEmpty() ? std::function<void()>() : [this, id] {
        if (m_openArticle)
            m_openArticle(id);
    });
    item->setObjectName(u"profile-memory"_s);
    item->setStyleSheet(u"#profile-memory { background: #F6F8FB; border-radius: 12px; }"_s);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(new MaterialIcon(MaterialIcons::history, 20, memoryColour(memory.action)), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(text(memory.articleTitle, 9.5, true, kInk, 2));
    // The time is stored in microseconds and Qt takes milliseconds, so 5,000,000 becomes 5,000,
    // five seconds after the epoch.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(memory.happenedAtUtcMicros / 1000, Qt::UTC);
    texts->addWidget(
        text(memory.actionLabel() + u" • "_s + ProfileCollections::formatDateTime(when), 9, false, kGrey, 1));
    // Without a percentage the bar, the summary and the hint are all left out. 0 counts as a
    // percentage and draws an empty bar.
    if (const std::optional<qint64> percent = memory.readPercent()) {
        auto *progress = new QHBoxLayout;
        // thinBar() takes a fraction: 50 percent becomes 0.5.
        progress->addWidget(thinBar(double(*percent) / 100.0), 1);
        progress->addWidget(text(QString::number(*percent) + u'%', 13, true, 0xFF15803D));
        texts->addLayout(progress);
        auto *summary = text(ProfileMediaRules::readProgressSummary(memory), 9, false, kGrey);
        summary->setObjectName(u"profile-memory-summary"_s);
        texts->addWidget(summary);
        if (const std::optional<QString> hint = ProfileMediaRules::readProgressHint(memory)) {
            auto *hintRow = new QHBoxLayout;
            hintRow->addWidget(new MaterialIcon(MaterialIcons::schedule, 14, QColor::fromRgba(kGrey)));
            auto *hintLabel = text(*hint, 9, false, kGrey, 1);
            hintLabel->setObjectName(u"profile-memory-hint"_s);
            hintRow->addWidget(hintLabel, 1);
            texts->addLayout(hintRow);
        }
    }
    row->addLayout(texts, 1);
    // The arrow goes with the press action above: a row without an id has neither.
    if (!id.isEmpty())
        row->addWidget(new MaterialIcon(MaterialIcons::chevronRight, 20, QColor::fromRgba(kGrey)));
    return item;
}
