/*
 * Builds the profile's list of downloaded books and the texts shown with them. The library
 * supplies the candidates, the disk confirms which are present, and the book service supplies
 * stored progress. One shared rule turns progress into a fraction from 0 to 1, on which sorting,
 * percentages and labels rest. The functions keep no state between calls.
 */
#include "app/services/account/profile_collections.h"

#include "app/services/account/profile_texts.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_service.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ProfileCollections {

// A book must be flagged as downloaded and also have its files on disk to be listed.
QCoro::Task<QList<BookModel>> collectDownloadedReadingBooks(BookLocalDb &library, BookService &books)
{
    QList<BookModel> downloaded;
    try {
        BookQuery query;
        query.includeInactive = true;
        QCoro::Task<QList<BookModel>> reading = library.getBooks(query);
        const QList<BookModel> all = co_await std::move(reading);
        // The folders are named here, on this thread; the disk is asked on a worker, one book after another, so
        // a library of thousands of books never holds up a frame.
        QList<BookModel> flagged;
        QStringList folders;
        for (const BookModel &book : all) {
            if (!book.isDownloaded)
                continue;
            std::optional<QString> folder;
            try {
                QCoro::Task<std::optional<QString>> locating = books.getBookDirectory(book.id);
                folder = co_await std::move(locating);
            } catch (const std::exception &) {
                continue; // an identifier that cannot name a folder has nothing on disk
            }
            if (!folder)
                continue;
            // The two lists grow together, so an index in one names the same book in the other and
            // in the worker's answers.
            flagged.append(book);
            folders.append(*folder);
        }
        // The folders are captured by value, so the worker reads its own copy while this coroutine
        // is suspended.
        QCoro::Task<QList<bool>> checking = threadHandOff::run([folders] {
            QList<bool> present;
            present.reserve(folders.size());
            // Either layout counts as present: the segments file inside the folder, or a JSON file
            // beside it with the folder's name.
            for (const QString &folder : folders)
                present.append(QFileInfo::exists(folder + u"/segments/book_segments.json"_s)
                    || QFileInfo::exists(folder + u".json"_s));
            return present;
        });
        const QList<bool> present = co_await std::move(checking);
        for (qsizetype i = 0; i < flagged.size(); ++i) {
            // An index beyond the answers reads as false, so such a book is left out.
            if (!present.value(i))
                continue;
            const BookModel &book = flagged[i];
            QCoro::Task<double> progressing = books.getReadingProgress(book.id);
            const double stored = co_await std::move(progressing);
            BookModel copy = book;
            copy.isDownloaded = true;
            copy.readingProgress = resolveNormalizedBookProgress(book, stored);
            downloaded.append(std::move(copy));
        }
        // Furthest read comes first; equal progress falls back to the title, ignoring case.
        std::stable_sort(downloaded.begin(), downloaded.end(), [](const BookModel &a, const BookModel &b) {
            if (a.readingProgress != b.readingProgress)
                return a.readingProgress > b.readingProgress;
            return a.title.toLower() < b.title.toLower();
        });
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Жүктелген кітаптарды оқу қатесі: "_s + QString::fromUtf8(error.what());
        // A failure midway gives an empty list, not a partial one.
        downloaded.clear();
    }
    co_return downloaded;
}

double resolveNormalizedBookProgress(const BookModel &book, std::optional<double> fromLocalProgress)
{
    double progress = fromLocalProgress.value_or(book.readingProgress);
    if (!std::isfinite(progress))
        progress = 0.0;
    // The whole-number percentage stands in only when the fraction shows no progress: 0.0 with 45
    // gives 0.45, while 0.2 with 45 stays 0.2.
    if (progress <= 0.0 && book.progressPercentage > 0)
        progress = double(book.progressPercentage) / 100.0;
    return std::clamp(progress, 0.0, 1.0);
}

int resolveBookProgressPercent(const BookModel &book)
{
    // Rounds to the nearest percent, so 0.996 already gives 100 and reads as finished, while 0.004
    // gives 0 and reads as just started.
    return std::clamp(int(std::lround(resolveNormalizedBookProgress(book) * 100.0)), 0, 100);
}

QString buildBookProgressLabel(const BookModel &book)
{
    const int percent = resolveBookProgressPercent(book);
    if (percent < 1)
        return ProfileTexts::justStarted;
    if (percent < 100)
        return QString::number(percent) + ProfileTexts::percentReadSuffix;
    return ProfileTexts::finished;
}

QString formatDate(const QDateTime &time)
{
    // Converted to local time first, so the day can differ from the UTC one. Month and day are
    // padded to two digits.
    const QDate date = time.toLocalTime().date();
    return u"%1-%2-%3"_s.arg(date.year()).arg(date.month(), 2, 10, QChar(u'0')).arg(date.day(), 2, 10, QChar(u'0'));
}

QString formatDateTime(const QDateTime &time)
{
    const QTime clock = time.toLocalTime().time();
    return formatDate(time) + u" %1:%2"_s.arg(clock.hour(), 2, 10, QChar(u'0')).arg(clock.minute(), 2, 10, QChar(u'0'));
}

} // namespace ProfileCollections
