/*
 * Two in-memory doubles for saving and restoring a reading place. The services double appends the
 * figure of each report to a list for that kind of report, so a test can check values and their
 * order within a kind, but not the order across kinds. The scroll double keeps one set of metrics
 * that jumps and animations write to, so a later metrics call sees the new offset.
 */
#pragma once

#include "app/controllers/reader/reader_scroll_port.h"
#include "app/services/reader/reading_place_services.h"

#include <QList>
#include <QString>
#include <QStringList>

// Records every report a reading-place save makes; the journey push answers from a script.
class FakeReadingPlaceServices : public ReadingPlaceServices {
public:
    struct Interest {
        QString bookId;
        int weight;
    };
    struct Event {
        QString bookId;
        QString type;
        qint64 percent;
        qint64 seconds;
        ordered_json metadata;
    };

    double stored = 0;
    QList<double> progressUpdates;
    QList<double> libraryUpdates;
    QList<qint64> goalSeconds;
    QList<qint64> pushes;
    QList<bool> pushAnswers; // the next answers; true when empty
    QList<double> continueReading;
    QList<qint64> reminderSeconds;
    QList<Interest> interests;
    QList<Event> events;
    QStringList opened;
    QStringList saved;

    // Stays at what the test set: the progress updates below are not written back to it.
    QCoro::Task<double> storedReadingProgress(QString) override { co_return stored; }
    QCoro::Task<> updateReadingProgress(QString, double progress) override
    {
        progressUpdates.append(progress);
        co_return;
    }
    QCoro::Task<> updateLibraryProgress(QString, double progress) override
    {
        libraryUpdates.append(progress);
        co_return;
    }
    QCoro::Task<> recordSessionProgress(QString, qint64 seconds, QDateTime) override
    {
        goalSeconds.append(seconds);
        co_return;
    }
    QCoro::Task<bool> pushContentReadProgress(QString, qint64 percent, qint64) override
    {
        pushes.append(percent);
        // Answers are used up from the front: with {false, true} the first push reports false, the
        // second true, and later ones true again. The push is recorded whatever the answer.
        co_return pushAnswers.isEmpty() ? true : pushAnswers.takeFirst();
    }
    QCoro::Task<> recordContinueReading(BookModel, QString, double progress) override
    {
        continueReading.append(progress);
        co_return;
    }
    QCoro::Task<> recordReminderSession(qint64 seconds, BookModel, QDateTime, QString) override
    {
        reminderSeconds.append(seconds);
        co_return;
    }
    void recordInterest(const BookModel &book, int weight) override { interests.append({book.id, weight}); }
    void trackBookOpen(const BookModel &book) override { opened.append(book.id); }
    void trackBookSave(const BookModel &book) override { saved.append(book.id); }
    void trackEvent(const QString &bookId, const QString &type, const ordered_json &metadata, qint64 percent,
        qint64 seconds) override
    {
        // Filled by position, so the order must follow Event's fields, not the parameters:
        // metadata comes last here.
        events.append({bookId, type, percent, seconds, metadata});
    }
};

// A scroll view whose extent the test sets; jumps and animations move it at once and are recorded.
class FakeReaderScroll : public ReaderScrollPort {
public:
    bool attached = true;
    ReaderScrollMetrics now {0, 0, 800};
    QList<double> jumps;
    QList<std::pair<double, qint64>> animations;

    std::optional<ReaderScrollMetrics> metrics() const override
    {
        // Detached, the view has no metrics, but jumps and animations are still recorded and still
        // move the offset.
        return attached ? std::optional<ReaderScrollMetrics>(now) : std::nullopt;
    }
    void jumpTo(double offset) override
    {
        jumps.append(offset);
        now.pixels = offset;
    }
    void animateTo(double offset, std::chrono::milliseconds duration) override
    {
        // The duration is only noted, in milliseconds; the offset is at its target before the call
        // returns.
        animations.append({offset, duration.count()});
        now.pixels = offset;
    }
};
