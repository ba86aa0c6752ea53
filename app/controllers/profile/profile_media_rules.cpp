/*
 * Turns media and article progress into short display texts and flattens a course into one ordered
 * list of lessons. No state is kept between calls. An index from indexOfContent is good only for
 * the list it was given, normally the one buildPlayableMediaContents made.
 */
#include "app/controllers/profile/profile_media_rules.h"

#include "app/services/account/profile_texts.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ProfileMediaRules {

QString formatMediaProgressTime(qint64 seconds)
{
    // Clamping first keeps both the division and the remainder from going negative; 65 gives
    // "1:05".
    const qint64 total = std::max<qint64>(seconds, 0);
    return QString::number(total / 60) + u':' + QStringLiteral("%1").arg(total % 60, 2, 10, QChar(u'0'));
}

namespace {

QList<CourseContent> playableInOrder(QList<CourseContent> contents)
{
    // The list came in by value, so the course keeps its own order; the stable sort leaves lessons
    // with equal orderIndex as the course had them.
    std::stable_sort(contents.begin(), contents.end(),
        [](const CourseContent &a, const CourseContent &b) { return a.orderIndex < b.orderIndex; });
    contents.removeIf([](const CourseContent &content) { return !content.isPublished || !content.isPlayable(); });
    return contents;
}

} // namespace

QList<CourseContent> buildPlayableMediaContents(const Course &course)
{
    QList<CourseContent> playable = playableInOrder(course.standaloneContents.value_or(QList<CourseContent> {}));
    QList<CourseSection> sections = course.sections.value_or(QList<CourseSection> {});
    std::stable_sort(sections.begin(), sections.end(),
        [](const CourseSection &a, const CourseSection &b) { return a.orderIndex < b.orderIndex; });
    for (const CourseSection &section : sections)
        playable += playableInOrder(section.contents.value_or(QList<CourseContent> {}));
    return playable;
}

std::optional<qsizetype> indexOfContent(const QList<CourseContent> &playable, const QString &contentId)
{
    for (qsizetype i = 0; i < playable.size(); ++i)
        if (playable[i].contentId == contentId)
            return i;
    return std::nullopt;
}

QString readProgressSummary(const ArticleActionMemory &memory)
{
    const std::optional<qint64> read = memory.readSegments();
    const std::optional<qint64> total = memory.totalSegments();
    // A read count past the total is capped, so 14 of 12 shows 12; a missing or zero total falls
    // through to the percent.
    if (read && total && *total > 0 && *read >= 0)
        return QString::number(*total) + ProfileTexts::paragraphsOf + QString::number(std::min(*read, *total))
            + ProfileTexts::paragraphsRead;
    if (const std::optional<qint64> percent = memory.readPercent())
        return QString::number(*percent) + ProfileTexts::percentReadSuffix;
    return ProfileTexts::read;
}

std::optional<QString> readProgressHint(const ArticleActionMemory &memory)
{
    const std::optional<qint64> percent = memory.readPercent();
    const std::optional<qint64> seconds = memory.readSeconds();
    // The percent is the divisor below, so 0 must stop here; at 100 nothing is left to estimate.
    if (!percent || !seconds || *percent <= 0 || *percent >= 100 || *seconds <= 0)
        return std::nullopt;
    // 120 seconds at 40 percent give 300 in all and 180 left, shown as 3 minutes.
    const qint64 estimated = std::llround(double(*seconds) * 100.0 / double(*percent));
    const qint64 remaining = estimated - *seconds;
    // Rounding can use up the rest: 10 seconds at 99 percent estimate 10 in all, which leaves 0.
    if (remaining <= 0)
        return std::nullopt;
    // Rounds up, so 61 seconds show 2 minutes and a single second shows 1.
    return u"~"_s + QString::number((remaining + 59) / 60) + ProfileTexts::minutesLeft;
}

} // namespace ProfileMediaRules
