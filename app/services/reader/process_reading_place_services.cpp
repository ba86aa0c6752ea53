/*
 * Passes the reader's reports on to the services that store or send them, adding the fixed content
 * kind and source labels those calls take. Most reports are coroutines that await one service
 * call. Failures are treated by report: stored progress and reminders log a standard exception and
 * complete normally, other awaited reports let it reach the caller, and tracking events are
 * started without being awaited.
 */
#include "app/services/reader/process_reading_place_services.h"

#include "app/services/books/book_repository.h"
#include "app/services/books/book_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/progress/book_continue_reading_service.h"
#include "app/services/progress/daily_reading_goal_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"

#include <QDebug>

using namespace Qt::StringLiterals;

ProcessReadingPlaceServices::ProcessReadingPlaceServices(Services services)
    : m_services(services)
{
}

ProcessReadingPlaceServices::~ProcessReadingPlaceServices() = default;

QCoro::Task<double> ProcessReadingPlaceServices::storedReadingProgress(QString bookId)
{
    // Not caught here: a failed read reaches the caller instead of passing for a progress of 0.
    QCoro::Task<double> reading = m_services.books.getReadingProgress(bookId);
    const double progress = co_await std::move(reading);
    co_return progress;
}

QCoro::Task<> ProcessReadingPlaceServices::updateReadingProgress(QString bookId, double progress)
{
    // A failed store is only logged, so a caller that awaits several reports in a row goes on to
    // the next one.
    try {
        QCoro::Task<> updating = m_services.books.updateReadingProgress(bookId, progress);
        co_await std::move(updating);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Reader: progress not stored:" << error.what();
    }
}

QCoro::Task<> ProcessReadingPlaceServices::updateLibraryProgress(QString bookId, double progress)
{
    // Only the progress is given; the two optional values before it are left out. Unlike the
    // update above, a failure here reaches the caller.
    QCoro::Task<> updating = m_services.repository.updateBookLocalState(bookId, std::nullopt, std::nullopt, progress);
    co_await std::move(updating);
}

QCoro::Task<> ProcessReadingPlaceServices::recordSessionProgress(QString bookId, qint64 seconds, QDateTime openedAt)
{
    // The opening time goes along with the seconds, and an exception from the goal service passes
    // through to the caller.
    QCoro::Task<> recording = m_services.goals.recordSessionProgress(bookId, u"book"_s, seconds, openedAt);
    co_await std::move(recording);
}

QCoro::Task<bool> ProcessReadingPlaceServices::pushContentReadProgress(QString bookId, qint64 percent, qint64 seconds)
{
    // The journey service ends a failed push quietly, so every push counts as made.
    QCoro::Task<> pushing = m_services.journey.pushContentReadProgress(bookId, u"book"_s, percent, seconds);
    co_await std::move(pushing);
    // False is never returned; an exception that does get out of the call would reach the caller
    // instead.
    co_return true;
}

QCoro::Task<> ProcessReadingPlaceServices::recordContinueReading(BookModel book, QString ownerId, double progress)
{
    // The book is this coroutine's own copy, so it can be moved on without touching the caller's.
    QCoro::Task<> recording = m_services.continueReading.record(std::move(book), ownerId, progress);
    co_await std::move(recording);
}

QCoro::Task<> ProcessReadingPlaceServices::recordReminderSession(
    qint64 seconds, BookModel book, QDateTime sessionStart, QString ownerId)
{
    // Only the id is filled in; the other fields of the user keep their defaults, so the reminder
    // service learns nothing but whose session it was.
    UserModel user;
    user.id = ownerId;
    try {
        QCoro::Task<> recording
            = m_services.reminders.recordSession(seconds, std::move(book), sessionStart, std::move(user));
        co_await std::move(recording);
    } catch (const std::exception &error) {
        // The rest of the save goes on: reminders only miss this session.
        qDebug().noquote() << "Reader: reading session not remembered for reminders:" << error.what();
    }
}

void ProcessReadingPlaceServices::recordInterest(const BookModel &book, int weight)
{
    m_services.interests.recordBook(book, weight);
}

void ProcessReadingPlaceServices::trackEvent(
    const QString &bookId, const QString &eventType, const ordered_json &metadata, qint64 percent, qint64 seconds)
{
    // This method is no coroutine and cannot await, so the task is handed to the error handler and
    // the caller gets no result or failure back.
    GlobalErrorHandler::startGuarded(m_services.recommendations.trackEvent(
        bookId, u"book"_s, eventType, metadata, u"word_viewer"_s, {.percent = percent, .seconds = seconds}));
}

void ProcessReadingPlaceServices::trackBookOpen(const BookModel &book)
{
    GlobalErrorHandler::startGuarded(m_services.recommendations.trackBookOpen(book, u"word_viewer"_s));
}

void ProcessReadingPlaceServices::trackBookSave(const BookModel &book)
{
    GlobalErrorHandler::startGuarded(m_services.recommendations.trackBookSave(book));
}
