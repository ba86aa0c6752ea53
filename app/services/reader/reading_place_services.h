#pragma once

#include "app/models/books/book_model.h"
#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

// What a save of the reading place reads and reports beyond the key-value store: the book service's stored
// progress, continue reading, the daily goal, reminders, the journey, the interest profile and recommendations.
// The reader holds them through this one interface so that tests see each report.
class ReadingPlaceServices {
public:
    virtual ~ReadingPlaceServices() = default;

    virtual QCoro::Task<double> storedReadingProgress(QString bookId) = 0;
    virtual QCoro::Task<> updateReadingProgress(QString bookId, double progress) = 0;
    // The library database's copy of the progress.
    virtual QCoro::Task<> updateLibraryProgress(QString bookId, double progress) = 0;
    virtual QCoro::Task<> recordSessionProgress(QString bookId, qint64 seconds, QDateTime openedAt) = 0;
    // False when the push failed, so that a later save tries again.
    virtual QCoro::Task<bool> pushContentReadProgress(QString bookId, qint64 percent, qint64 seconds) = 0;
    virtual QCoro::Task<> recordContinueReading(BookModel book, QString ownerId, double progress) = 0;
    virtual QCoro::Task<> recordReminderSession(qint64 seconds, BookModel book, QDateTime sessionStart, QString ownerId)
        = 0;
    virtual void recordInterest(const BookModel &book, int weight) = 0;
    // The book was opened in the reader; not awaited by the caller.
    virtual void trackBookOpen(const BookModel &book) = 0;
    // A bookmark was added in the book; not awaited by the caller.
    virtual void trackBookSave(const BookModel &book) = 0;
    virtual void trackEvent(
        const QString &bookId, const QString &eventType, const ordered_json &metadata, qint64 percent, qint64 seconds)
        = 0;
};
