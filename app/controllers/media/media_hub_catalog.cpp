/*
 * Turns courses and uploaded media into uniform hub cards, then ranks and filters them.
 * courseEntry and uploadEntry build a card from smaller rules for its text, age, badges and
 * category, and both place it in a configured category through the same matching. The current time
 * is passed in, so the results depend on the arguments alone. sortEntries looks up the bare source
 * id, while filterBookSummaries compares the prefixed card id.
 */
#include "app/controllers/media/media_hub_catalog.h"

#include "app/models/media/media_book_summary.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace MediaHubCatalog {

namespace {

// Missing and blank text both come out empty, so callers need a single isEmpty test.
QString trimmedOf(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

bool isAudio(const QString &mediaType)
{
    return mediaType == u"audio"_s;
}

// Whatever is not exactly "audio" is labelled as video.
QString typeLabel(const QString &mediaType)
{
    return isAudio(mediaType) ? u"Аудио"_s : u"Видео"_s;
}

QString platformName(MediaVideoPlatform platform)
{
    return platform == MediaVideoPlatform::Youtube ? u"YouTube"_s : u"Tencent"_s;
}

bool waits(const MediaVideoPlatformResult &result)
{
    return result.status == MediaVideoPublishStatus::Pending || result.status == MediaVideoPublishStatus::InProgress;
}

// The label's category among the configured ones, and the entry's key and label from it.
void placeInCategory(MediaCatalogEntry &entry, const QList<MediaCategoryOption> &categories,
    const std::optional<QString> &label, std::optional<int> categoryId, const QString &ownLabel)
{
    // Reads entry.mediaType, so callers must set it first. A match is missing only when no
    // category is configured for that type; only then does ownLabel count.
    const std::optional<MediaCategoryOption> match
        = matchConfiguredCategory(categories, label, entry.mediaType, categoryId);
    entry.categoryLabel = match ? match->name : ownLabel;
    // A configured category is keyed by type and id, so renaming it keeps the key; otherwise the
    // key comes from the label's text.
    entry.categoryKey = match ? mediaCategoryKey(*match) : normalizeCategoryKey(entry.categoryLabel);
}

} // namespace

std::optional<QString> shortenText(const std::optional<QString> &text, int maxLength)
{
    if (!text)
        return std::nullopt;
    static const QRegularExpression spaces(u"\\s+"_s);
    // Works on a copy, and collapses before measuring so that line breaks and repeated blanks do
    // not use up the length.
    QString single = QString(*text).replace(spaces, u" "_s).trimmed();
    if (single.isEmpty())
        return std::nullopt;
    if (single.size() <= maxLength)
        return single;
    // One character is kept back for the ellipsis, so the result never exceeds a positive
    // maxLength.
    QString cut = single.left(std::max(0, maxLength - 1));
    // Removes a blank left at the cut, so the ellipsis follows directly on the text.
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut + u"…"_s;
}

std::optional<QString> formatRelativeAge(const std::optional<QDateTime> &time, const QDateTime &nowUtc)
{
    if (!time || !time->isValid())
        return std::nullopt;
    // Both times are brought to UTC first. A time in the future gives a negative difference, fails
    // the day and hour tests and ends as "Just now".
    const qint64 seconds = time->toUTC().secsTo(nowUtc.toUTC());
    // Whole units are counted, without rounding up: 47 hours is still "1 day ago".
    const qint64 days = seconds / 86400;
    if (days >= 1)
        return days == 1 ? u"1 day ago"_s : QString::number(days) + u" days ago"_s;
    const qint64 hours = seconds / 3600;
    if (hours >= 1)
        return hours == 1 ? u"1 hour ago"_s : QString::number(hours) + u" hours ago"_s;
    const qint64 minutes = seconds / 60;
    if (minutes < 1)
        return u"Just now"_s;
    return minutes == 1 ? u"1 min ago"_s : QString::number(minutes) + u" min ago"_s;
}

QString formatCompactCount(qint64 count)
{
    const auto scaled = [](qint64 n, double unit, const QString &suffix) {
        const double value = double(n) / unit;
        // One decimal below ten units and none from there on: 2500000 gives "2.5M" and 12345 gives
        // "12K".
        return QString::number(value, 'f', value < 10 ? 1 : 0) + suffix;
    };
    if (count > 999999)
        return scaled(count, 1000000.0, u"M"_s);
    if (count < 1000)
        return QString::number(count);
    return scaled(count, 1000.0, u"K"_s);
}

// Makes names and slugs comparable: " News & Talk " becomes "news-talk". Text without a single
// accepted letter or digit gives an empty key.
QString normalizeCategoryKey(const QString &text)
{
    static const QRegularExpression outside(u"[^a-z0-9а-яәіңғүұқөһ]+"_s);
    static const QRegularExpression dashes(u"-{2,}"_s);
    // Lowercasing must come before the replacement, since the pattern accepts only lowercase
    // letters and would turn capitals into dashes.
    QString key = text.trimmed().toLower();
    key.replace(outside, u"-"_s);
    key.replace(dashes, u"-"_s);
    // Runs are already single dashes, so removing one at each end is enough.
    if (key.startsWith(u'-'))
        key.remove(0, 1);
    if (key.endsWith(u'-'))
        key.chop(1);
    return key;
}

QString mediaCategoryKey(const MediaCategoryOption &option)
{
    // Type and id together, for example "media_category_audio_3", so equal ids of different types
    // stay apart.
    return u"media_category_"_s + option.mediaType + u'_' + QString::number(option.id);
}

// Prefers a category that is general by name or slug, otherwise takes the first in display order;
// none when the type has no categories.
std::optional<MediaCategoryOption> defaultConfiguredCategory(
    const QList<MediaCategoryOption> &categories, const QString &mediaType)
{
    QList<MediaCategoryOption> candidates;
    for (const MediaCategoryOption &option : categories) {
        if (option.mediaType == mediaType)
            candidates.append(option);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    // The name settles equal sort orders; options equal in both keep their configured order,
    // because the sort is stable.
    std::stable_sort(candidates.begin(), candidates.end(), [](const MediaCategoryOption &a, const MediaCategoryOption &b) {
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return a.name.toLower() < b.name.toLower();
    });
    // Runs over the sorted list, so among several general categories the first in display order
    // wins. The test is for a substring: "General news" counts too.
    for (const MediaCategoryOption &option : candidates) {
        const QString name = option.name.toLower();
        const QString slug = option.slug.toLower();
        if (name.contains(u"жалпы"_s) || name.contains(u"general"_s) || slug.contains(u"jalpy"_s)
            || slug.contains(u"general"_s))
            return option;
    }
    return candidates.first();
}

// Tries the id, then the label, then the default category, so the result is empty only when
// nothing is configured for the media type.
std::optional<MediaCategoryOption> matchConfiguredCategory(const QList<MediaCategoryOption> &categories,
    const std::optional<QString> &label, const QString &mediaType, std::optional<int> categoryId)
{
    QList<MediaCategoryOption> candidates;
    for (const MediaCategoryOption &option : categories) {
        // Filtering by type comes first, so an id that belongs to the other type cannot match.
        if (option.mediaType == mediaType)
            candidates.append(option);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    // An id that is not found is no error; the search goes on with the label.
    if (categoryId) {
        for (const MediaCategoryOption &option : candidates) {
            if (option.id == *categoryId)
                return option;
        }
    }
    const QString key = normalizeCategoryKey(label.value_or(QString()));
    // An empty key is skipped, or it would match an option whose own name or slug normalizes to
    // nothing.
    if (!key.isEmpty()) {
        for (const MediaCategoryOption &option : candidates) {
            // Both sides are normalized, so the label "News & Talk" finds the slug "news-talk".
            if (normalizeCategoryKey(option.name) == key || normalizeCategoryKey(option.slug) == key)
                return option;
        }
    }
    return defaultConfiguredCategory(categories, mediaType);
}

// Searches title, category and both descriptions as one lowercase text. Words match inside longer
// ones as well: "songwriter" counts through "song".
bool isMusicCourse(const Course &course)
{
    QStringList parts {course.title};
    if (course.categoryName)
        parts.append(*course.categoryName);
    parts.append(course.description);
    parts.append(course.shortDescription);
    const QString text = parts.join(u' ').toLower();
    static const QStringList words {u"music"_s, u"song"_s, u"songs"_s, u"melody"_s, u"instrumental"_s, u"ән"_s,
        u"күй"_s, u"музыка"_s, u"саз"_s, u"songbook"_s};
    return std::any_of(words.cbegin(), words.cend(), [&text](const QString &word) { return text.contains(word); });
}

// The course's own category name wins; the music test comes before the audio or video label, so a
// music course gets the music label whatever its type.
QString resolveCourseCategoryLabel(const Course &course)
{
    const QString name = trimmedOf(course.categoryName);
    if (!name.isEmpty())
        return name;
    if (isMusicCourse(course))
        return u"Музыка"_s;
    return MediaBookSummary::isAudioCourse(course) ? u"Аудио"_s : u"Видео"_s;
}

QString resolveUploadedCategoryLabel(const UploadedMediaItem &item)
{
    // A blank category name falls through to the topic, and a blank topic to the type label.
    for (const std::optional<QString> &candidate : {item.mediaCategoryName, item.topic}) {
        const QString text = trimmedOf(candidate);
        if (!text.isEmpty())
            return text;
    }
    return typeLabel(item.mediaType);
}

QString courseMetaLine(const Course &course, const QDateTime &nowUtc)
{
    QStringList parts;
    const QString instructor = trimmedOf(course.instructorName);
    if (!instructor.isEmpty())
        parts.append(instructor);
    // A missing count and a count of zero both leave the part out.
    if (course.studentCount.value_or(0) > 0)
        parts.append(formatCompactCount(*course.studentCount) + u" views"_s);
    // The update time stands in only when the creation time is absent; one that is present but
    // invalid simply yields no age.
    const std::optional<QDateTime> date = course.createdAt ? course.createdAt : course.updatedAt;
    if (const std::optional<QString> age = formatRelativeAge(date, nowUtc))
        parts.append(*age);
    // The fallback appears only when instructor, views and age are all missing.
    return parts.isEmpty() ? u"Zelmora Video"_s : parts.join(u" • "_s);
}

std::optional<QString> uploadedStatusSummary(const UploadedMediaItem &item)
{
    const QList<MediaVideoPlatformResult> &results = item.platformResults;
    // Needed before all_of, which is true for an empty list and would report an upload without
    // platforms as being published.
    if (results.isEmpty())
        return std::nullopt;
    const bool allWait = std::all_of(results.cbegin(), results.cend(), waits);
    const bool anyWaits = std::any_of(results.cbegin(), results.cend(), waits);
    const bool anyFailed = std::any_of(results.cbegin(), results.cend(),
        [](const MediaVideoPlatformResult &result) { return result.status == MediaVideoPublishStatus::Failed; });
    // Order matters: all waiting is tested first, then failures beside waiting platforms, then
    // failures alone. A mix of waiting and succeeded platforms, or success everywhere, gives no
    // status.
    if (allWait)
        return u"Статус: жарияланып жатыр"_s;
    if (anyFailed && anyWaits)
        return u"Статус: жартылай дайын"_s;
    if (anyFailed)
        return u"Статус: қате бар"_s;
    return std::nullopt;
}

QString uploadedMetaLine(const UploadedMediaItem &item, const QDateTime &nowUtc)
{
    QStringList parts;
    if (const std::optional<QString> status = uploadedStatusSummary(item))
        parts.append(*status);
    // This part is added unconditionally, so the line is never empty.
    parts.append(isAudio(item.mediaType) ? u"Zelmora Audio"_s : u"Zelmora Studio"_s);
    if (const std::optional<QString> age = formatRelativeAge(item.uploadedAt, nowUtc))
        parts.append(*age);
    return parts.join(u" • "_s);
}

// Stored badges come first, then one status label for each platform that has not succeeded.
QStringList uploadedBadges(const UploadedMediaItem &item)
{
    QStringList badges;
    const QString type = typeLabel(item.mediaType);
    const QString category = trimmedOf(item.mediaCategoryName).toLower();
    for (const QString &badge : item.platformBadges) {
        const QString trimmed = badge.trimmed();
        // Blank badges and these two stock labels are dropped.
        if (trimmed.isEmpty() || trimmed == u"Жаңа видео"_s || trimmed == u"Жаңа аудио"_s)
            continue;
        // A badge that only repeats the card's type or category is left out, whatever its case.
        if (trimmed.compare(type, Qt::CaseInsensitive) == 0 || trimmed.toLower() == category)
            continue;
        badges.append(badge);
    }
    for (const MediaVideoPlatformResult &result : item.platformResults) {
        switch (result.status) {
        case MediaVideoPublishStatus::Pending:
            badges.append(platformName(result.platform) + u": кезекте"_s);
            break;
        case MediaVideoPublishStatus::InProgress:
            badges.append(platformName(result.platform) + u": жариялануда"_s);
            break;
        case MediaVideoPublishStatus::Failed:
            badges.append(platformName(result.platform) + u": қате"_s);
            break;
        // A finished platform needs no label, so success adds nothing.
        case MediaVideoPublishStatus::Succeeded:
            break;
        }
    }
    return badges;
}

bool isAdminOnlyPlatformBadge(const QString &badge)
{
    const QString text = badge.trimmed().toLower();
    // A substring test, so it catches stored badges as well as the status labels built above, such
    // as "YouTube: қате".
    return text.contains(u"youtube"_s) || text.contains(u"tencent"_s);
}

QStringList visibleUploadedBadges(const UploadedMediaItem &item, bool canSeePlatformNames)
{
    QStringList badges = uploadedBadges(item);
    if (!canSeePlatformNames)
        badges.removeIf(isAdminOnlyPlatformBadge);
    return badges;
}

MediaCatalogEntry courseEntry(const Course &course, const QList<MediaCategoryOption> &categories,
    const QDateTime &nowUtc)
{
    MediaCatalogEntry entry;
    entry.id = u"course_"_s + course.courseId;
    entry.sourceId = course.courseId;
    // Set before placeInCategory and the action label, which both read it.
    entry.mediaType = MediaBookSummary::isAudioCourse(course) ? u"audio"_s : u"video"_s;
    entry.title = course.title;
    entry.metaLine = courseMetaLine(course, nowUtc);
    // The short description wins unless it is blank; shortenText turns two blank ones into no
    // description.
    const QString text
        = course.shortDescription.trimmed().isEmpty() ? course.description.trimmed() : course.shortDescription.trimmed();
    entry.description = shortenText(text);
    // No category id is passed for a course, so it is matched by its label or lands in the default
    // category.
    placeInCategory(entry, categories, course.categoryName, std::nullopt, resolveCourseCategoryLabel(course));
    entry.thumbnailUrl = course.thumbnailUrl ? course.thumbnailUrl : course.coverUrl;
    if (course.lessonCount.value_or(0) > 0)
        entry.badges.append(QString::number(*course.lessonCount) + u" бөлім"_s);
    // Unlike the meta line, this checks validity, so an invalid creation time gives way to the
    // update time. A course without a usable date sorts as if created now.
    const QDateTime date = course.createdAt && course.createdAt->isValid() ? *course.createdAt
        : course.updatedAt && course.updatedAt->isValid()                  ? *course.updatedAt
                                                                           : nowUtc;
    entry.sortDate = date.toUTC();
    entry.isPlayable = true;
    entry.actionLabel = isAudio(entry.mediaType) ? u"Ашу"_s : u"Көру"_s;
    return entry;
}

MediaCatalogEntry uploadEntry(const UploadedMediaItem &item, const QList<MediaCategoryOption> &categories,
    const std::optional<QString> &countryCode, bool canSeePlatformNames, const QDateTime &nowUtc)
{
    MediaCatalogEntry entry;
    // The prefix keeps a course and an upload with the same source id apart.
    entry.id = u"upload_"_s + item.id;
    entry.sourceId = item.id;
    entry.mediaType = isAudio(item.mediaType) ? u"audio"_s : u"video"_s;
    entry.title = item.title;
    entry.metaLine = uploadedMetaLine(item, nowUtc);
    std::optional<QString> text;
    // The first text that is not blank wins, in this order; the status summary fills in when all
    // three are blank.
    for (const std::optional<QString> &candidate : {item.introduction, item.articleSummary, item.topic}) {
        if (!trimmedOf(candidate).isEmpty()) {
            text = trimmedOf(candidate);
            break;
        }
    }
    entry.description = shortenText(text ? text : uploadedStatusSummary(item), 120);
    // The topic replaces the category name only when that is absent. A blank name is passed on,
    // normalizes to an empty key and, without a matching id, leads to the default category.
    placeInCategory(entry, categories, item.mediaCategoryName ? item.mediaCategoryName : item.topic,
        item.mediaCategoryId, resolveUploadedCategoryLabel(item));
    entry.thumbnailUrl = item.thumbnailUrl;
    entry.thumbnailBytes = item.thumbnailBytes;
    // Cut to three after the platform names are hidden, so hidden badges do not take up a place.
    entry.badges = visibleUploadedBadges(item, canSeePlatformNames).mid(0, 3);
    entry.sortDate = item.uploadedAt;
    entry.isPlayable = item.isPlayableForCountry(countryCode);
    // Playability is tested first, so an upload that cannot be played in this country shows the
    // waiting label for either type.
    entry.actionLabel = !entry.isPlayable ? u"Күту"_s : isAudio(entry.mediaType) ? u"Тыңдау"_s : u"Көру"_s;
    return entry;
}

// The rank is the position in the recommended list, so lower is better: the first id has rank 0.
// An absent or blank id gets kUnranked.
int recommendationRank(const QString &id, const QStringList &recommendedIds)
{
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty() || recommendedIds.isEmpty())
        return kUnranked;
    const qsizetype at = recommendedIds.indexOf(trimmed);
    return at < 0 ? kUnranked : int(at);
}

void sortEntries(QList<MediaCatalogEntry> &entries, const QStringList &recommendedIds)
{
    std::stable_sort(entries.begin(), entries.end(),
        [&recommendedIds](const MediaCatalogEntry &a, const MediaCatalogEntry &b) {
            // Looks up sourceId, so the recommended ids must come without the "course_" or
            // "upload_" prefix.
            const int first = recommendationRank(a.sourceId, recommendedIds);
            const int second = recommendationRank(b.sourceId, recommendedIds);
            if (first != second)
                return first < second;
            // The comparison is reversed to put newer entries first. Without recommendations all
            // ranks are equal, and the date decides at once.
            if (a.sortDate != b.sortDate)
                return a.sortDate > b.sortDate;
            return a.title.toLower() < b.title.toLower();
        });
}

QList<MediaCatalogEntry> filterBookSummaries(
    const QList<MediaCatalogEntry> &entries, const QList<Course> &courses, const QList<UploadedMediaItem> &uploads)
{
    QSet<QString> ids;
    // Collecting the ids in a set first keeps each lookup cheap and leaves the order of the
    // entries untouched.
    for (const MediaBookSummary &summary : MediaBookSummary::fromCatalog(courses, uploads))
        ids.insert(summary.id());
    QList<MediaCatalogEntry> kept;
    for (const MediaCatalogEntry &entry : entries) {
        // Compares the prefixed card id, so summary ids must have the same "course_" or "upload_"
        // form to keep an entry.
        if (ids.contains(entry.id))
            kept.append(entry);
    }
    return kept;
}

} // namespace MediaHubCatalog
