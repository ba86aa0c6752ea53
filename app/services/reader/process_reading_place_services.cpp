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

ProcessReadingPlaceServices::ProcessReadingPlaceServices()
    : m_books(std::shared_ptr<BookService>(std::shared_ptr<void>(), &BookService::instance()))
{
}

ProcessReadingPlaceServices::~ProcessReadingPlaceServices() = default;

QCoro::Task<double> ProcessReadingPlaceServices::storedReadingProgress(QString bookId)
{
    std::shared_ptr<BookService> books = m_books;
    QCoro::Task<double> reading = books->getReadingProgress(bookId);
    const double progress = co_await std::move(reading);
    co_return progress;
}

QCoro::Task<> ProcessReadingPlaceServices::updateReadingProgress(QString bookId, double progress)
{
    std::shared_ptr<BookService> books = m_books;
    try {
        QCoro::Task<> updating = books->updateReadingProgress(bookId, progress);
        co_await std::move(updating);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Reader: progress not stored:" << error.what();
    }
}

QCoro::Task<> ProcessReadingPlaceServices::updateLibraryProgress(QString bookId, double progress)
{
    QCoro::Task<> updating
        = BookRepository::instance().updateBookLocalState(bookId, std::nullopt, std::nullopt, progress);
    co_await std::move(updating);
}

QCoro::Task<> ProcessReadingPlaceServices::recordSessionProgress(QString bookId, qint64 seconds, QDateTime openedAt)
{
    QCoro::Task<> recording
        = DailyReadingGoalService::instance().recordSessionProgress(bookId, u"book"_s, seconds, openedAt);
    co_await std::move(recording);
}

QCoro::Task<bool> ProcessReadingPlaceServices::pushContentReadProgress(QString bookId, qint64 percent, qint64 seconds)
{
    // The journey service ends a failed push quietly, so every push counts as made.
    QCoro::Task<> pushing
        = ReaderJourneyService::instance().pushContentReadProgress(bookId, u"book"_s, percent, seconds);
    co_await std::move(pushing);
    co_return true;
}

QCoro::Task<> ProcessReadingPlaceServices::recordContinueReading(BookModel book, QString ownerId, double progress)
{
    QCoro::Task<> recording = BookContinueReadingService::instance().record(std::move(book), ownerId, progress);
    co_await std::move(recording);
}

QCoro::Task<> ProcessReadingPlaceServices::recordReminderSession(
    qint64 seconds, BookModel book, QDateTime sessionStart, QString ownerId)
{
    UserModel user;
    user.id = ownerId;
    try {
        QCoro::Task<> recording
            = ReadingReminderService::instance().recordSession(seconds, std::move(book), sessionStart, std::move(user));
        co_await std::move(recording);
    } catch (const std::exception &error) {
        // The rest of the save goes on: reminders only miss this session.
        qDebug().noquote() << "Reader: reading session not remembered for reminders:" << error.what();
    }
}

void ProcessReadingPlaceServices::recordInterest(const BookModel &book, int weight)
{
    HomeInterestService::instance().recordBook(book, weight);
}

void ProcessReadingPlaceServices::trackEvent(
    const QString &bookId, const QString &eventType, const ordered_json &metadata, qint64 percent, qint64 seconds)
{
    GlobalErrorHandler::startGuarded(RecommendationService::instance().trackEvent(
        bookId, u"book"_s, eventType, metadata, u"word_viewer"_s, {.percent = percent, .seconds = seconds}));
}

void ProcessReadingPlaceServices::trackBookOpen(const BookModel &book)
{
    GlobalErrorHandler::startGuarded(RecommendationService::instance().trackBookOpen(book, u"word_viewer"_s));
}

void ProcessReadingPlaceServices::trackBookSave(const BookModel &book)
{
    GlobalErrorHandler::startGuarded(RecommendationService::instance().trackBookSave(book));
}
