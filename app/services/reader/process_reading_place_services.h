#pragma once

#include "app/services/reader/reading_place_services.h"

class BookContinueReadingService;
class BookRepository;
class BookService;
class DailyReadingGoalService;
class HomeInterestService;
class ReaderJourneyService;
class ReadingReminderService;
class RecommendationService;

// The reading-place reports over the program's own services: the book service's stored progress, the library,
// the daily goal, continue reading and the reader journey. Reminders, the interest profile and recommendation
// events are only logged until their services exist.
class ProcessReadingPlaceServices : public ReadingPlaceServices {
public:
    // The program's services, which outlive every reader.
    struct Services {
        BookService &books;
        BookRepository &repository;
        DailyReadingGoalService &goals;
        ReaderJourneyService &journey;
        BookContinueReadingService &continueReading;
        ReadingReminderService &reminders;
        HomeInterestService &interests;
        RecommendationService &recommendations;
    };

    explicit ProcessReadingPlaceServices(Services services);
    ~ProcessReadingPlaceServices() override;

    QCoro::Task<double> storedReadingProgress(QString bookId) override;
    QCoro::Task<> updateReadingProgress(QString bookId, double progress) override;
    QCoro::Task<> updateLibraryProgress(QString bookId, double progress) override;
    QCoro::Task<> recordSessionProgress(QString bookId, qint64 seconds, QDateTime openedAt) override;
    QCoro::Task<bool> pushContentReadProgress(QString bookId, qint64 percent, qint64 seconds) override;
    QCoro::Task<> recordContinueReading(BookModel book, QString ownerId, double progress) override;
    QCoro::Task<> recordReminderSession(
        qint64 seconds, BookModel book, QDateTime sessionStart, QString ownerId) override;
    void recordInterest(const BookModel &book, int weight) override;
    void trackBookOpen(const BookModel &book) override;
    void trackBookSave(const BookModel &book) override;
    void trackEvent(const QString &bookId, const QString &eventType, const ordered_json &metadata, qint64 percent,
        qint64 seconds) override;

private:
    Services m_services;
};
