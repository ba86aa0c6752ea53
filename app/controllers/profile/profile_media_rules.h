#pragma once

#include "app/models/articles/article_action_memory.h"
#include "app/models/courses/course.h"

#include <QList>
#include <QString>
#include <optional>

// The profile's media progress and article memory rules: time and progress texts, and the lessons a continue
// entry may open.
namespace ProfileMediaRules {

// Whole minutes and two-digit seconds, no hour field: 3725 gives "62:05"; negative values count as 0.
QString formatMediaProgressTime(qint64 seconds);
// The published, playable lessons: standalone ones by order, then each section's (sections by order).
QList<CourseContent> buildPlayableMediaContents(const Course &course);
// Where the entry's lesson sits in the playable list; none when it is no longer there.
std::optional<qsizetype> indexOfContent(const QList<CourseContent> &playable, const QString &contentId);

// "12 абзацтан 5 абзац оқылды", "40% оқылды" or "Оқылды".
QString readProgressSummary(const ArticleActionMemory &memory);
// "~3 мин қалды", or none when nothing is left or the time is unknown.
std::optional<QString> readProgressHint(const ArticleActionMemory &memory);

} // namespace ProfileMediaRules
