/*
 * Wires the two course screens to the real services by filling their Sources with lambdas. The
 * lambdas of one screen share one set of services through a shared pointer, and each request also
 * hands that pointer to a wrapping coroutine. A screen can therefore drop its Sources while a
 * request is still running, and the services stay until the answer is delivered.
 */
#include "app/controllers/courses/course_detail_controller.h"
#include "app/controllers/courses/my_courses_controller.h"
#include "app/services/account/user_service.h"
#include "app/services/courses/course_enrollment_service.h"
#include "app/services/courses/course_service.h"

namespace {

// The services one course screen owns; each answer keeps them alive until it is given.
struct OwnedCourseServices {
    CourseService courses;
    CourseEnrollmentService enrollment;
    UserService users;
};

// The pointer is never read: as a by-value parameter it lives in the coroutine frame, and that is
// what keeps the owner alive while the task is suspended. A failure of the inner task passes
// through to the caller. T cannot be void, since the result is held in a variable.
template<typename Owner, typename T>
QCoro::Task<T> keepingCourseServices([[maybe_unused]] std::shared_ptr<Owner> services, QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    co_return value;
}

} // namespace

MyCoursesController::Sources MyCoursesController::Sources::process()
{
    auto services = std::make_shared<CourseService>();
    Sources sources;
    // The pointer is copied, not moved, because the other argument uses it too and the two may be
    // evaluated in either order.
    sources.myCourses = [services] { return keepingCourseServices(services, services->getMyCourses()); };
    sources.dispose = [services] { services->dispose(); };
    return sources;
}

CourseDetailController::Sources CourseDetailController::Sources::process()
{
    auto services = std::make_shared<OwnedCourseServices>();
    Sources sources;
    sources.courseById
        = [services](QString id) { return keepingCourseServices(services, services->courses.getCourseById(id)); };
    sources.comments
        = [services](QString id) { return keepingCourseServices(services, services->courses.getCourseComments(id)); };
    sources.enrollmentStatus = [services](QString id) {
        return keepingCourseServices(services, services->enrollment.getEnrollmentStatus(id));
    };
    sources.enroll = [services](QString id, std::optional<QString> password) {
        return keepingCourseServices(services, services->enrollment.enrollCourse(id, std::move(password)));
    };
    sources.like = [services](QString id) { return keepingCourseServices(services, services->courses.likeCourse(id)); };
    sources.unlike
        = [services](QString id) { return keepingCourseServices(services, services->courses.unlikeCourse(id)); };
    sources.favorite
        = [services](QString id) { return keepingCourseServices(services, services->courses.favoriteCourse(id)); };
    sources.unfavorite
        = [services](QString id) { return keepingCourseServices(services, services->courses.unfavoriteCourse(id)); };
    sources.currentUser = [services] { return keepingCourseServices(services, services->users.getCurrentUser()); };
    sources.isLoggedIn = [services] { return keepingCourseServices(services, services->users.isLoggedIn()); };
    // Disposing does not destroy the services; they go when the last lambda or pending request
    // releases them.
    sources.dispose = [services] {
        services->courses.dispose();
        services->enrollment.dispose();
        services->users.dispose();
    };
    return sources;
}
