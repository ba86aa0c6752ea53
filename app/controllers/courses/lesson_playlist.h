#pragma once

#include "app/controllers/courses/lesson_player_opening.h"

#include <optional>

// The course's playlist as the lesson player walks it: which audio lesson follows the one playing, and the opening
// that plays it in the same page.
namespace lessonPlaylist {

// The next audio lesson after the current one, from its index or else its id; none past the end.
std::optional<CourseContent> nextAudioContent(const LessonPlayerOpening &opening);
LessonPlayerOpening openingOf(const LessonPlayerOpening &current, const CourseContent &next, bool hasAccess);

} // namespace lessonPlaylist
