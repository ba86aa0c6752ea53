#pragma once

#include "app/controllers/courses/course_detail_controller.h"
#include "app/models/courses/course_comment.h"
#include "app/models/courses/course_section.h"

#include <QList>
#include <QWidget>
#include <functional>

// The pieces of the course page, each drawing what it is given and reporting taps.
namespace CourseDetailParts {

// The glass block under the header: the 96 × 96 picture, the title, the short description and the figure chips.
QWidget *infoBlock(const Course &course);
// One lesson: its icon, title, second line and mark; a playable one runs onPlay when tapped.
QWidget *lessonRow(const CourseContent &content, bool inSection, bool administrator, std::function<void()> onPlay);
// A section's card: its title and description over its lesson rows, open or collapsed as asked; a tap on the title
// opens or collapses it and reports its new state.
QWidget *sectionTile(
    const CourseSection &section, QList<QWidget *> rows, bool expanded, std::function<void(bool expanded)> onToggled);
QWidget *commentCard(const CourseComment &comment, const QString &dateText);
// The bottom bar's one button; only the start and enrol buttons are enabled.
QWidget *barButton(const CourseBarButton &button, std::function<void()> onPressed);
// A centred grey note for an empty tab.
QWidget *emptyNote(const QString &text, const QString &objectName);

} // namespace CourseDetailParts
