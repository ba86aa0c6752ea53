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

// The lesson page: loading; with its player card (the full video player on a still frame over the lesson's text,
// picture and information card, minimised, or the error card); the access panel in each of its cases; the comments
// tab empty, filled, sending and for a guest. And the technical report's dialog.
enum class Lesson {
    Loading,
    FullVideo,
    Minimized,
    Error,
    AccessGranted,
    AccessEnrolled,
    AccessForm,
    AccessClosed,
    AccessGuest,
    CommentsEmpty,
    CommentsFilled,
    CommentsSending,
    CommentsGuest,
};
QWidget *lesson(Lesson state, QWidget *page);
QWidget *lessonErrorDetails();
// Ends the waits the lesson pages were drawn in (a play answer or a comment still on its way): their work unwinds
// and lets go of the lessons it kept.
void endWaits();

} // namespace galleryCourses
