#pragma once

#include "app/models/courses/course.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The learner's own courses without widgets: loading, the list, and the failure text of the last load (the
// previous list stays). Answers that come after dispose() change nothing.
class MyCoursesController : public QObject {
    Q_OBJECT

public:
    struct Sources {
        std::function<QCoro::Task<QList<Course>>()> myCourses;
        // Closes what the sources own.
        std::function<void()> dispose {};
    };

    explicit MyCoursesController(Sources sources, QObject *parent = nullptr);
    ~MyCoursesController() override;

    // Also the pull and the reload button; completes once the state shows the answer.
    QCoro::Task<> load();
    void dispose();

    const QList<Course> &courses() const { return m_courses; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }

signals:
    void changed();

private:
    std::shared_ptr<Sources> m_sources;
    QList<Course> m_courses;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_disposed = false;
};
