#pragma once

#include "app/models/authors/author_circles_response.h"
#include "app/models/books/book_model.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/utils/async/clock_timer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;

// The state of an author circles section without its widgets: the shown set, the first load and the rotation to
// the next set every 30 s while the section is visible and the application is in front. A newer load owns the
// answer (request generation); a rotation that fails keeps the shown set and arms the timer again.
class AuthorCirclesController : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kRotationInterval {30};
    static constexpr int kCircleCount = 18;
    static constexpr qint64 kSeedRange = 900000;

    // The circles for a category, count, books and seed; it may throw, which keeps the shown set.
    using Fetch = std::function<QCoro::Task<AuthorCirclesResponse>(
        std::optional<QString> category, int count, QList<BookModel> books, int seed)>;

    struct Dependencies {
        Clock &clock;
        // Must not be a capturing lambda coroutine: return the task of an object that outlives the section.
        Fetch fetchCircles;
        // Whether the section is on screen: laid out, inside the window's view and on the current page.
        std::function<bool()> isOnScreen;
        // Starts a load nobody awaits; empty: the process's guarded start.
        std::function<void(QCoro::Task<>)> start {};
    };

    AuthorCirclesController(
        Dependencies dependencies, std::optional<QString> category, QList<BookModel> books, QObject *parent = nullptr);
    ~AuthorCirclesController() override;

    // Follows the application's lifecycle from the state it is in now, and starts the first load.
    void initState(AppLifecycleState lifecycle = AppLifecycleState::Resumed);
    QCoro::Task<> loadCircles(bool nextRotation = false);
    // Arms the 30 s timer when a set is shown, nothing is loading and the application is in front.
    void scheduleRotation();
    void cancelRotation() { m_rotationTimer.cancel(); }
    void didChangeAppLifecycleState(AppLifecycleState state);
    // New inputs from the host: a new category, or books after an empty list, load from scratch.
    void didUpdateWidget(std::optional<QString> category, QList<BookModel> books);
    // The section is gone: no timer, and late answers are dropped.
    void dispose();

    bool isVisible() const;
    const std::optional<AuthorCirclesResponse> &response() const { return m_response; }
    // Counts the responses stored, so the view can tell a new set from a rebuild of the shown one.
    quint64 responseVersion() const { return m_responseVersion; }
    // At most 18 circles; a name the server repeats keeps its first circle.
    QList<AuthorCircleItem> shownAuthors() const;
    bool isLoading() const { return m_isLoading; }
    bool isRotating() const { return m_isRotating; }
    bool isAppActive() const { return m_isAppActive; }
    bool hasRotationTimer() const { return m_rotationTimer.isActive(); }
    int seed() const { return m_seed; }
    const std::optional<QString> &category() const { return m_category; }
    const QList<BookModel> &books() const { return m_books; }

signals:
    void changed();

private:
    void startLoad(bool nextRotation);
    void rotationDue();

    Dependencies m_dependencies;
    std::optional<QString> m_category;
    QList<BookModel> m_books;
    std::optional<AuthorCirclesResponse> m_response;
    bool m_isLoading = true;
    bool m_isRotating = false;
    int m_seed = 1;
    quint64 m_requestGeneration = 0;
    quint64 m_responseVersion = 0;
    ClockTimer m_rotationTimer;
    bool m_isAppActive = true;
    bool m_disposed = false;
};
