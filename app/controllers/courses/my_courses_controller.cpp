/*
 * Loads the learner's courses and keeps the list, the loading flag and the failure text in step,
 * with changed() sent at the start and at the end of a load.
 */
#include "app/controllers/courses/my_courses_controller.h"

#include "app/controllers/courses/course_failure_text.h"

#include <QPointer>
#include <exception>

MyCoursesController::MyCoursesController(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::make_shared<Sources>(std::move(sources)))
{
}

MyCoursesController::~MyCoursesController()
{
    dispose();
}

void MyCoursesController::dispose()
{
    // The destructor calls this too, so the flag keeps the sources from being closed twice.
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_sources->dispose)
        m_sources->dispose();
}

QCoro::Task<> MyCoursesController::load()
{
    QPointer self = this;
    // The sources outlive this load even when the screen goes first.
    const std::shared_ptr<Sources> sources = m_sources;
    m_loading = true;
    m_error.reset();
    emit changed();
    try {
        QCoro::Task<QList<Course>> loading = sources->myCourses();
        QList<Course> courses = co_await std::move(loading);
        // self is tested first: once the controller is deleted, m_disposed can no longer be read.
        if (!self || m_disposed)
            co_return;
        m_courses = std::move(courses);
        m_loading = false;
    } catch (const std::exception &error) {
        if (!self || m_disposed)
            co_return;
        m_error = courseFailure::shownText(error);
        m_loading = false;
    }
    emit changed();
}
