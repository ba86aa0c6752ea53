#pragma once

#include "app/controllers/courses/course_detail_controller.h"
#include "app/controllers/courses/lesson_player_controller.h"
#include "app/controllers/courses/my_courses_controller.h"
#include "app/screens/courses/course_detail_screen.h"

#include <QString>
#include <optional>

class AppServices;
class Clock;
class LessonPlayerScreen;
class MyCoursesScreen;

// The course pages, made from the owner: the learner's courses, a course's page and the lesson player. A page
// borrows the owner's user service, client chain and course service; the enrolment and comment clients it owns
// (over that chain) end with it.
namespace coursePages {

MyCoursesController::Sources myCoursesSources(AppServices &owner);
CourseDetailController::Sources courseDetailSources(AppServices &owner);
// Beside the owner's services, a lesson run's own probes and players, and the process's relay.
LessonPlayerController::Sources lessonPlayerSources(AppServices &owner, Clock &clock);
// The lesson player and sign-in through the window's destinations.
CourseDetailScreen::Openers courseDetailOpeners(Clock &clock);

MyCoursesScreen *makeMyCourses(AppServices &owner, Clock &clock);
CourseDetailScreen *makeCourseDetail(AppServices &owner, Clock &clock, QString courseId, std::optional<Course> course);
LessonPlayerScreen *makeLessonPlayer(AppServices &owner, Clock &clock, LessonPlayerOpening opening);

} // namespace coursePages
