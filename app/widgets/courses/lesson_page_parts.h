#pragma once

#include "app/models/courses/content_comment.h"
#include "app/models/courses/course_content.h"

#include <QString>
#include <QWidget>
#include <functional>

// The pieces of the lesson page around the player: the loading view, the introduction with the lesson text and its
// information card, the notes placeholder and one comment's card. Texts are in the book face: the Zaze face under
// the Zaze script, the serif face otherwise.
namespace LessonPageParts {

QWidget *loadingView();
// The introduction's column: titles, picture, "Мазмұны" and the text when there is one, the information card.
QWidget *introduction(const CourseContent &content, const QString &courseTitle, bool zaze);
QWidget *infoCard(const CourseContent &content);
QWidget *notesTab();
QWidget *commentCard(const ContentComment &comment, const QString &timeText, std::function<void()> onLike);

} // namespace LessonPageParts
