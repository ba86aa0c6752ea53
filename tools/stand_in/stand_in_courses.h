#pragma once

#include <QString>

class BackendStandIn;

// The course side of the stand-in: the catalogue's audio book-summary course in full (its page, its comments, its
// lesson's text, a quiet clip of a minute and a half to play, and the lesson's comments, which take likes) and an
// enrolment that is open to the signed-in reader. Once enrolled, the
// reader has access to the lessons and the course is among their own.
class StandInCourses {
public:
    static inline const QString kCourseId = QStringLiteral("stand-in-course-1");
    static inline const QString kLessonId = QStringLiteral("stand-in-lesson-1");
    // Words of the lesson's text, as its page shows them.
    static inline const QString kLessonWords = QStringLiteral("Құнанбай аулы");

    void serve(BackendStandIn &backEnd) const;
};
