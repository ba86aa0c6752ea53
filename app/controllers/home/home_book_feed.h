#pragma once

#include "app/controllers/home/home_page_dependencies.h"

#include <QObject>

class Clock;
class DisposablePauses;
class HomePageController;
struct HomeRowsState;

// The home page's book rows: continue reading for the stored user, and the new-books sync that shows a book only
// once its cover is on the device.
class HomeBookFeed : public QObject {
public:
    HomeBookFeed(HomePageController &home, Clock &clock, DisposablePauses &pauses, const HomePageDependencies &deps,
        HomeRowsState &rows);

    QCoro::Task<> loadContinueBooks();
    QCoro::Task<> runIncrementalNewBooksSync();
    bool newBooksSyncRunning() const { return m_newBooksSyncRunning; }
    QCoro::Task<std::optional<BookModel>> ensureBookCoverReady(BookModel book);
    bool bookCoverIsPresentable(const BookModel &book);

private:
    void publishReadyBookRow(QList<BookModel> ready);
    QCoro::Task<> runNewBookCoverTask(quint64 generation, BookModel book, bool last);

    HomePageController &m_home;
    Clock &m_clock;
    DisposablePauses &m_pauses;
    const HomePageDependencies &m_deps;
    HomeRowsState &m_rows;
    int m_continueReadingGeneration = 0;
    bool m_newBooksSyncRunning = false;
    quint64 m_newBooksSyncGeneration = 0;
    QList<BookModel> m_pendingReadyBooks;
    QSet<QString> m_coverFileExists;
};
