/*
 * Walks the course contents forward to the next audio lesson and builds the opening that plays it.
 * The new opening carries the index of its lesson, so the next search can start from there.
 */
#include "app/controllers/courses/lesson_playlist.h"

using namespace Qt::StringLiterals;

namespace lessonPlaylist {

std::optional<CourseContent> nextAudioContent(const LessonPlayerOpening &opening)
{
    const QList<CourseContent> &contents = opening.contents;
    if (contents.isEmpty())
        return std::nullopt;
    // Stays at -1 when neither the index nor the id gives a place, which ends the search without a
    // result.
    qsizetype start = -1;
    if (opening.initialIndex) {
        start = *opening.initialIndex;
    } else {
        for (qsizetype i = 0; i < contents.size(); ++i) {
            if (contents[i].contentId == opening.content.contentId) {
                start = i;
                break;
            }
        }
    }
    if (start < 0)
        return std::nullopt;
    // Looks only forward and never wraps: with video, audio, video, audio and start 1 the answer
    // is index 3; with start 3 there is none.
    for (qsizetype i = start + 1; i < contents.size(); ++i) {
        if (contents[i].contentType.value_or(QString()).trimmed().toLower() == u"audio"_s)
            return contents[i];
    }
    return std::nullopt;
}

LessonPlayerOpening openingOf(const LessonPlayerOpening &current, const CourseContent &next, bool hasAccess)
{
    std::optional<qsizetype> index;
    for (qsizetype i = 0; i < current.contents.size(); ++i) {
        if (current.contents[i].contentId == next.contentId) {
            index = i;
            break;
        }
    }
    // The copy keeps the course fields and the contents list. A lesson absent from the list leaves
    // the index empty, and nextAudioContent then falls back to the id.
    LessonPlayerOpening opening = current;
    opening.content = next;
    opening.isOpen = true;
    opening.hasAccess = hasAccess;
    opening.initialIndex = index;
    return opening;
}

} // namespace lessonPlaylist
