#pragma once

class QWidget;

// The learner's course list, the course page, the enrolment dialog and the sign-in prompt of the gallery, drawn
// from fixture courses without any service.
namespace galleryCourses {

enum class List { Filled, Empty, Failure };
// The page on one tab, or with the bottom bar in one of its states.
enum class Detail {
    StandaloneLessons,
    SectionLessons,
    Comments,
    Start,
    Enroll,
    Pending,
    Approved,
    Rejected,
    Unavailable,
};

QWidget *list(List state, QWidget *page);
QWidget *detail(Detail state, QWidget *page);
// With the password field, the enrolment window and the approval note, or the plain question alone.
QWidget *enrollmentDialog(bool withBoxes);
QWidget *signInPrompt();

// The lesson page with its player card: the full video player on a still frame, minimised, or the error card; and
// the technical report's dialog.
enum class Lesson { FullVideo, Minimized, Error };
QWidget *lesson(Lesson state, QWidget *page);
QWidget *lessonErrorDetails();

} // namespace galleryCourses
