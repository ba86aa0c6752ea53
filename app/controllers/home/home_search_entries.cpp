/*
 * Turns books, articles and courses into the result tile's plain data, and decides what a tap on a
 * course opens. The three entry builders share shorten, joinMeta, iconOf and accentOf, so a tile's
 * colour and icon come from the same kind. For a course, lessons are flattened into one ordered
 * list, filtered down to the playable ones and handed to courseOpening. The functions keep no
 * state: they take const input, work on copies and only store the tap callback.
 */
#include "app/controllers/home/home_search_entries.h"

#include "app/services/home/home_search_texts.h"
#include "app/theme/material_icons.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace HomeSearchEntries {

namespace {

// The longest description in UTF-16 code units, with the ellipsis included.
constexpr qsizetype kShortenLimit = 140;

QString rightTrimmed(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

// Works on a copy, so the course keeps its own order; an absent list gives an empty one. The
// stable sort leaves lessons with equal orderIndex in the order they came.
QList<CourseContent> publishedByOrder(const std::optional<QList<CourseContent>> &contents)
{
    QList<CourseContent> sorted = contents.value_or(QList<CourseContent>());
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const CourseContent &a, const CourseContent &b) { return a.orderIndex < b.orderIndex; });
    sorted.removeIf([](const CourseContent &content) { return !content.isPublished; });
    return sorted;
}

} // namespace

// There is no default label, so a compiler can warn about a kind added without a colour. A value
// outside the enumerators falls through to an invalid QColor.
QColor accentOf(Kind kind)
{
    switch (kind) {
    case Kind::Book:
        return QColor(0x2F654B);
    case Kind::CurrentAffairs:
        return QColor(0xEA580C);
    case Kind::Article:
        return QColor(0x3B715C);
    case Kind::Video:
        return QColor(0x6E718E);
    case Kind::Audio:
        return QColor(0xE6A23C);
    }
    return {};
}

char16_t iconOf(Kind kind)
{
    switch (kind) {
    case Kind::Book:
        return MaterialIcons::menuBook;
    case Kind::CurrentAffairs:
        return MaterialIcons::publicGlobe;
    case Kind::Article:
        return MaterialIcons::article;
    case Kind::Video:
        return MaterialIcons::ondemandVideo;
    case Kind::Audio:
        return MaterialIcons::headphones;
    }
    return 0;
}

std::optional<QString> shorten(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // 140 units pass unchanged. At 141 the first 139 are kept and the ellipsis makes 140, or fewer
    // when the cut falls after a space, which is trimmed so that the ellipsis touches the last
    // word.
    if (trimmed.size() > kShortenLimit)
        return rightTrimmed(trimmed.left(kShortenLimit - 1)) + HomeSearchTexts::ellipsis;
    return trimmed;
}

QString joinMeta(const QList<std::optional<QString>> &parts)
{
    QStringList shown;
    // Trimming serves only the blank test; a shown part keeps its own spaces. An author with no
    // category gives just the author, without a separator.
    for (const std::optional<QString> &part : parts)
        if (part && !part->trimmed().isEmpty())
            shown.append(*part);
    return shown.join(HomeSearchTexts::metaSeparator);
}

HomeSearchEntry bookEntry(const BookModel &book, std::function<void()> onTap)
{
    const QString url = book.getValidThumbnailUrl();
    // The initialiser follows the field order of HomeSearchEntry, so reordering that struct means
    // reordering the lists in all three builders. An empty thumbnail address becomes an absent
    // one.
    return {book.id, book.title, shorten(book.description),
        joinMeta({book.author, book.category ? std::optional(book.category->name) : std::nullopt}),
        url.isEmpty() ? std::nullopt : std::optional(url), HomeSearchTexts::kindBook,
        book.isDownloaded ? std::optional(HomeSearchTexts::offlineBadge) : std::nullopt, iconOf(Kind::Book),
        accentOf(Kind::Book), std::move(onTap)};
}

// The title, summary and image come from the hit, while the id, author and category come from the
// article itself. The caller decides whether it counts as current affairs; that changes the label,
// icon and colour, nothing else.
HomeSearchEntry articleEntry(
    const ArticleModel &article, const HomeSearchArticleHit &hit, bool currentAffairs, std::function<void()> onTap)
{
    const Kind kind = currentAffairs ? Kind::CurrentAffairs : Kind::Article;
    return {article.id, hit.title, shorten(hit.summary), joinMeta({article.author, article.categoryName}), hit.imageUrl,
        currentAffairs ? HomeSearchTexts::kindCurrentAffairs : HomeSearchTexts::kindArticle, std::nullopt, iconOf(kind),
        accentOf(kind), std::move(onTap)};
}

HomeSearchEntry mediaEntry(const Course &course, bool audio, std::function<void()> onTap)
{
    const Kind kind = audio ? Kind::Audio : Kind::Video;
    std::optional<QString> description = shorten(course.shortDescription);
    // shorten also returns nothing for a blank text, so a short description of spaces gives way to
    // the full one.
    if (!description)
        description = shorten(course.description);
    std::optional<QString> lessons;
    // An absent, zero or negative count leaves the lesson part out of the meta line.
    if (course.lessonCount.value_or(0) > 0)
        lessons = QString::number(*course.lessonCount) + HomeSearchTexts::lessonCountSuffix;
    return {course.courseId, course.title, description, joinMeta({course.instructorName, course.categoryName, lessons}),
        course.thumbnailUrl ? course.thumbnailUrl : course.coverUrl,
        audio ? HomeSearchTexts::kindAudio : HomeSearchTexts::kindVideo, std::nullopt, iconOf(kind), accentOf(kind),
        std::move(onTap)};
}

ArtworkSource artworkSource(const std::optional<QString> &imageUrl)
{
    const QString url = imageUrl.value_or(QString()).trimmed();
    if (url.startsWith(u"assets/"_s))
        return {ArtworkSource::Origin::Asset, url};
    if (url.startsWith(u"https://"_s))
        return {ArtworkSource::Origin::Network, url};
    // The seven characters of the plain scheme are cut and the secure one put in front; host and
    // path stay as they are. An https address cannot match here, as its fifth character differs.
    if (url.startsWith(u"http://"_s))
        return {ArtworkSource::Origin::Network, u"https://"_s + url.mid(7)};
    return {};
}

QList<CourseContent> flattenContents(const Course &course)
{
    // With standalone lessons ordered 2 and 1 and sections ordered 5 and 3, the result is lesson
    // 1, lesson 2, section 3's lessons, then section 5's. Order numbers are not compared between
    // the two groups.
    QList<CourseContent> lessons = publishedByOrder(course.standaloneContents);
    QList<CourseSection> sections = course.sections.value_or(QList<CourseSection>());
    std::stable_sort(sections.begin(), sections.end(),
        [](const CourseSection &a, const CourseSection &b) { return a.orderIndex < b.orderIndex; });
    // A section's own publication is not consulted: its published lessons play.
    for (const CourseSection &section : sections)
        lessons.append(publishedByOrder(section.contents));
    return lessons;
}

QList<CourseContent> buildPlayableContents(const Course &course)
{
    QList<CourseContent> playable = flattenContents(course);
    playable.removeIf([](const CourseContent &content) { return !content.isPlayable(); });
    return playable;
}

CourseOpening courseOpening(const Course &course, bool audio)
{
    // The default CourseOpening means the detail screen with an empty playlist, so both early
    // returns lead there.
    if (audio)
        return {};
    QList<CourseContent> playable = buildPlayableContents(course);
    if (playable.isEmpty())
        return {};
    // The playlist carries every playable lesson, not just the first one.
    return {CourseOpening::Screen::LessonPlayer, std::move(playable),
        course.thumbnailUrl ? course.thumbnailUrl : course.coverUrl};
}

} // namespace HomeSearchEntries
