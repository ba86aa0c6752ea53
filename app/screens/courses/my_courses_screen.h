#pragma once

#include "app/controllers/courses/my_courses_controller.h"

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class Clock;
class PullToRefresh;
class QScrollArea;

// The learner's own courses under an app bar: loading, the failure with "Қайта жүктеу", the empty note or one
// card per course; pulling the list down loads it again and a card opens that course's page.
class MyCoursesScreen : public QWidget {
    Q_OBJECT

public:
    // Opens a course's page; completes when it is closed.
    using CourseOpener = std::function<QCoro::Task<>(QWidget *context, Course course)>;

    MyCoursesScreen(MyCoursesController::Sources sources, CourseOpener openCourse, QWidget *parent = nullptr);
    ~MyCoursesScreen() override;

    MyCoursesController &controller() const { return *m_controller; }
    PullToRefresh *pull() const { return m_pull; }
    // Starts the first load (done on the first show).
    void start();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showState();
    QWidget *messageColumn(bool failure);

    MyCoursesController *m_controller;
    CourseOpener m_openCourse;
    QScrollArea *m_scroll;
    PullToRefresh *m_pull;
    bool m_started = false;
};
