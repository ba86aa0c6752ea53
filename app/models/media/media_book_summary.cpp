/*
 * Picks the book summaries out of courses and uploads by looking for a marker word in their texts,
 * and tells audio ones from video ones. Marker and text pass through the same normalization, so
 * spacing, hyphens and case make no difference. The marker and hint lists are built once, on first
 * use, in the original script and in the converter's form. fromCatalog first collects the lessons
 * of the courses, then admits courses, then uploads that are not already among those lessons.
 */
#include "app/models/media/media_book_summary.h"

#include "app/utils/cyrillic_to_zaze/kz2zaze_converter.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Lower case without whitespace, hyphens, en dashes and underscores.
QString normalizedForMarker(const QString &text)
{
    static const QRegularExpression separators(u"[\\s\\-–_]+"_s);
    return text.toLower().remove(separators).trimmed();
}

// Three spellings, each in two scripts, are normalized and kept once. "Кітап баян" loses its space
// and becomes "кітапбаян", the same as the first spelling, so it adds no second entry.
const QStringList &summaryMarkers()
{
    static const QStringList markers = [] {
        QStringList all;
        for (const QString &marker : {u"Кітапбаян"_s, u"Кітапбаиян"_s, u"Кітап баян"_s}) {
            for (const QString &form : {marker, kz2zazeConverter::convert(marker)}) {
                const QString normalized = normalizedForMarker(form);
                // An empty marker would be contained in every text and make everything a summary.
                if (!normalized.isEmpty() && !all.contains(normalized))
                    all.append(normalized);
            }
        }
        return all;
    }();
    return markers;
}

const QStringList &audioHints()
{
    static const QStringList hints = [] {
        QStringList all;
        for (const QString &word : {u"audio"_s, u"podcast"_s, u"radio"_s, u"voice"_s, u"дыбыс"_s, u"аудио"_s, u"ән"_s,
                 u"күй"_s, u"подкаст"_s, u"song"_s, u"music"_s, u"melody"_s}) {
            all.append(word);
            all.append(kz2zazeConverter::convert(word));
        }
        // An empty hint is contained in any text, so one left here would turn every course without
        // typed lessons into audio.
        all.removeAll(QString());
        all.removeDuplicates();
        return all;
    }();
    return hints;
}

// Takes its list by value, so the caller's course keeps its own lessons and order. Lessons with
// equal orderIndex stay in the order given.
QList<CourseContent> publishedByOrder(QList<CourseContent> contents)
{
    contents.removeIf([](const CourseContent &content) { return !content.isPublished; });
    std::stable_sort(contents.begin(), contents.end(),
        [](const CourseContent &a, const CourseContent &b) { return a.orderIndex < b.orderIndex; });
    return contents;
}

} // namespace

MediaBookSummary::MediaBookSummary(Course course)
    : m_source(std::move(course))
{
}

MediaBookSummary::MediaBookSummary(UploadedMediaItem upload)
    : m_source(std::move(upload))
{
}

QString MediaBookSummary::id() const
{
    if (const Course *c = course())
        return u"course_"_s + c->courseId;
    // The variant holds an upload whenever it holds no course, so the pointer is not null here.
    return u"upload_"_s + upload()->id;
}

bool MediaBookSummary::isAudio() const
{
    if (const Course *c = course())
        return isAudioCourse(*c);
    return upload()->mediaType == u"audio"_s;
}

bool MediaBookSummary::matches(const std::optional<QString> &title, const std::optional<QString> &categoryName,
    const std::optional<QString> &topic)
{
    for (const std::optional<QString> *text : {&title, &categoryName, &topic}) {
        if (!*text)
            continue;
        // "Кітап-Баян 2" becomes "кітапбаян2", which contains the marker "кітапбаян".
        const QString normalized = normalizedForMarker(**text);
        for (const QString &marker : summaryMarkers()) {
            if (normalized.contains(marker))
                return true;
        }
    }
    return false;
}

bool MediaBookSummary::isAudioCourse(const Course &course)
{
    // One audio lesson settles it at once, so a course with both kinds counts as audio. Video is
    // only noted, because an audio lesson may still follow.
    bool hasVideo = false;
    for (const CourseContent &content : contents(course)) {
        const QString type = content.contentType.value_or(QString()).trimmed().toLower();
        if (type == u"audio"_s)
            return true;
        hasVideo = hasVideo || type == u"video"_s;
    }
    if (hasVideo)
        return false;
    QStringList texts {course.title};
    if (course.categoryName)
        texts.append(*course.categoryName);
    texts.append(course.description);
    texts.append(course.shortDescription);
    // The space keeps a hint from forming across the end of one text and the start of the next.
    const QString joined = texts.join(u' ').toLower();
    return std::any_of(
        audioHints().cbegin(), audioHints().cend(), [&joined](const QString &hint) { return joined.contains(hint); });
}

QList<CourseContent> MediaBookSummary::contents(const Course &course)
{
    // Sections are sorted among themselves and lessons only within their own section, so a
    // section's lesson never moves ahead of a standalone one, whatever its orderIndex.
    QList<CourseContent> ordered = publishedByOrder(course.standaloneContents.value_or(QList<CourseContent>()));
    QList<CourseSection> sections = course.sections.value_or(QList<CourseSection>());
    std::stable_sort(sections.begin(), sections.end(),
        [](const CourseSection &a, const CourseSection &b) { return a.orderIndex < b.orderIndex; });
    for (const CourseSection &section : sections)
        ordered.append(publishedByOrder(section.contents.value_or(QList<CourseContent>())));
    return ordered;
}

QList<MediaBookSummary> MediaBookSummary::fromCatalog(
    const QList<Course> &courses, const QList<UploadedMediaItem> &uploads)
{
    // Lessons of all the given courses count here, also of courses that are unpublished or carry
    // no marker, so an upload used in any of them is left out below.
    QSet<QString> lessonIds;
    QSet<QString> lessonTitles;
    for (const Course &course : courses) {
        for (const CourseContent &content : contents(course)) {
            lessonIds.insert(content.contentId);
            if (content.mediaFileId)
                lessonIds.insert(*content.mediaFileId);
            lessonTitles.insert(normalizedForMarker(content.title));
        }
    }
    QList<MediaBookSummary> summaries;
    // Replaces a held summary in place: for ids A, B, A the result is the second A, then B. The id
    // is read before the summary is moved from.
    const auto add = [&summaries](MediaBookSummary summary) {
        const QString id = summary.id();
        for (MediaBookSummary &held : summaries) {
            if (held.id() == id) {
                held = std::move(summary);
                return;
            }
        }
        summaries.append(std::move(summary));
    };
    for (const Course &course : courses) {
        if (course.isPublished && !course.courseId.isEmpty() && matches(course.title, course.categoryName))
            add(MediaBookSummary(course));
    }
    for (const UploadedMediaItem &upload : uploads) {
        if (upload.id.isEmpty() || upload.belongsToCourse() || lessonIds.contains(upload.id)
            || lessonTitles.contains(normalizedForMarker(upload.title)))
            continue;
        // Without a country a video may play from any of its three video addresses. An upload that
        // none of them can play stays only when it has a status, a message or platform results.
        if (!upload.isPlayableForCountry(std::nullopt) && !upload.hasAnyServerStatus())
            continue;
        if (matches(upload.title, upload.mediaCategoryName, upload.topic))
            add(MediaBookSummary(upload));
    }
    return summaries;
}
