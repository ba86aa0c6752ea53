/*
 * Keeps a set of author circles loaded and swaps it for the next set at intervals. Loads go
 * through loadCircles, which takes a new generation number, stores its answer only while that
 * number is still current, and then arms the one-shot timer again. When the timer fires,
 * rotationDue starts the next rotation, or just re-arms the timer if the section is off screen.
 * Lifecycle changes stop and restart this cycle, and dispose ends it.
 */
#include "app/controllers/authors/author_circles_controller.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"

#include <QPointer>
#include <QSet>
#include <climits>

// The seed starts from the clock and lands in 1..kSeedRange: 1,700,000,123,456 ms leaves 23,456,
// so the seed is 23,457. The clock is read through m_dependencies because the parameter has
// already been moved from; this relies on m_dependencies being declared before m_seed.
AuthorCirclesController::AuthorCirclesController(
    Dependencies dependencies, std::optional<QString> category, QList<BookModel> books, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_category(std::move(category))
    , m_books(std::move(books))
    , m_seed(int(m_dependencies.clock.nowUtcMs() % kSeedRange) + 1)
{
}

AuthorCirclesController::~AuthorCirclesController()
{
    dispose();
}

void AuthorCirclesController::dispose()
{
    m_disposed = true;
    m_rotationTimer.cancel();
}

void AuthorCirclesController::initState(AppLifecycleState lifecycle)
{
    m_isAppActive = lifecycle == AppLifecycleState::Resumed;
    startLoad(false);
}

void AuthorCirclesController::startLoad(bool nextRotation)
{
    QCoro::Task<> loading = loadCircles(nextRotation);
    if (m_dependencies.start)
        m_dependencies.start(std::move(loading));
    else
        GlobalErrorHandler::startGuarded(std::move(loading));
}

QCoro::Task<> AuthorCirclesController::loadCircles(bool nextRotation)
{
    // A rotation gives way to a load already running, while a full load goes ahead and supersedes
    // it.
    if (m_disposed || (nextRotation && (m_isLoading || m_isRotating)))
        co_return;
    m_rotationTimer.cancel();
    const quint64 generation = ++m_requestGeneration;
    if (nextRotation) {
        m_isRotating = true;
        // Wraps to 1 at INT_MAX, since adding one there would overflow a signed int.
        m_seed = m_seed >= INT_MAX ? 1 : m_seed + 1;
    } else {
        m_response.reset();
        m_isLoading = true;
        m_isRotating = false;
    }
    emit changed();
    // The controller may be deleted during the wait, so this pointer is tested before any member
    // is read.
    QPointer<AuthorCirclesController> self = this;
    const Fetch fetch = m_dependencies.fetchCircles; // the section may go while this waits
    std::optional<AuthorCirclesResponse> answer;
    try {
        QCoro::Task<AuthorCirclesResponse> fetching = fetch(m_category, kCircleCount, m_books, m_seed);
        answer = co_await std::move(fetching);
    } catch (const std::exception &) {
    }
    if (!self || m_disposed || generation != m_requestGeneration)
        co_return; // gone, or a newer load owns the answer
    if (answer) {
        m_response = std::move(answer);
        ++m_responseVersion;
    }
    m_isLoading = false;
    m_isRotating = false;
    emit changed();
    scheduleRotation();
}

void AuthorCirclesController::scheduleRotation()
{
    m_rotationTimer.cancel();
    // After a failed first load there is no response, so no timer is armed and nothing retries by
    // itself.
    if (m_disposed || !m_isAppActive || m_isLoading || m_isRotating || !m_response || m_response->authors.isEmpty())
        return;
    m_rotationTimer = m_dependencies.clock.singleShot(kRotationInterval, [this] { rotationDue(); });
}

void AuthorCirclesController::rotationDue()
{
    if (m_disposed)
        return;
    if (isVisible())
        startLoad(true);
    else
        scheduleRotation(); // off screen: look again in 30 s
}

bool AuthorCirclesController::isVisible() const
{
    return m_isAppActive && (!m_dependencies.isOnScreen || m_dependencies.isOnScreen());
}

void AuthorCirclesController::didChangeAppLifecycleState(AppLifecycleState state)
{
    m_isAppActive = state == AppLifecycleState::Resumed;
    if (m_isAppActive)
        scheduleRotation();
    else
        m_rotationTimer.cancel();
}

void AuthorCirclesController::didUpdateWidget(std::optional<QString> category, QList<BookModel> books)
{
    // Both comparisons need the old values, so they come before the moves. Swapping one non-empty
    // book list for another does not reload; the next rotation simply sends the new list.
    const bool categoryChanged = category != m_category;
    const bool booksArrived = m_books.isEmpty() && !books.isEmpty();
    m_category = std::move(category);
    m_books = std::move(books);
    if (categoryChanged || booksArrived)
        startLoad(false);
}

QList<AuthorCircleItem> AuthorCirclesController::shownAuthors() const
{
    QList<AuthorCircleItem> shown;
    if (!m_response)
        return shown;
    QSet<QString> names;
    for (const AuthorCircleItem &item : m_response->authors) {
        // Counts the circles kept, so skipped duplicates do not use up places.
        if (shown.size() >= kCircleCount)
            break;
        if (names.contains(item.name))
            continue;
        names.insert(item.name);
        shown += item;
    }
    return shown;
}
