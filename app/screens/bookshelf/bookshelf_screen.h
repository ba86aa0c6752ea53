#pragma once

#include "app/controllers/navigation/destinations.h"
#include "app/widgets/bookshelf/bookshelf_book_card.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class BookshelfBackend;
class BookshelfBookCard;
class BookshelfController;
class Clock;
class PullToRefresh;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
struct BookshelfMessage;

// The bookshelf: the app bar with export, cache and refresh, the transfer-job banner, the download-all or clear-all
// card, the category chips, the author-circle slot and the pull-to-refresh list of book cards (or its loading and
// empty views). It draws what its controller holds and turns its messages into snack bars.
class BookshelfScreen : public QWidget {
    Q_OBJECT

public:
    // Opens the reader for a downloaded book; completes when it closes.
    using ReaderOpener = std::function<QCoro::Task<>(QWidget *context, BookModel book)>;

    BookshelfScreen(
        BookshelfOpening opening, Clock &clock, std::shared_ptr<BookshelfBackend> backend, QWidget *parent = nullptr);
    ~BookshelfScreen() override;

    BookshelfController &controller() const { return *m_controller; }
    void setReaderOpener(ReaderOpener opener) { m_openReader = std::move(opener); }
    // Set before the first cards are made.
    void setCoverServices(BookshelfCoverServices services) { m_coverServices = services; }
    // The author circles above the cards (not on "my books"); the slot stays empty until one is given.
    void setAuthorCirclesSection(QWidget *section);
    // Starts the shelf as showing the page does; tests and the gallery call it without a window.
    void start();
    QScrollArea *list() const { return m_list; }

    QCoro::Task<> saveBookshelfScreenshot();
    QCoro::Task<> showCacheManagement();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildAppBar(QVBoxLayout *layout);
    void refreshView();
    void refreshChips();
    void refreshList();
    void drawList();
    void showMessage(const BookshelfMessage &message);
    void lookUpCardDetails(const BookModel &book);
    void showCardState(const BookModel &book);
    // Builds the cards of the rows in or near the viewport (every row with `all`).
    void buildNearCards(bool all = false);
    QCoro::Task<> openDownloadedBook(BookModel book);
    QCoro::Task<> lookUpNoContent(QString bookId);
    QCoro::Task<> lookUpPageCount(QString bookId);

    Clock &m_clock;
    std::shared_ptr<BookshelfBackend> m_backend;
    BookshelfController *m_controller;
    ReaderOpener m_openReader;
    BookshelfCoverServices m_coverServices;
    bool m_started = false;

    QToolButton *m_export = nullptr;
    QWidget *m_exportBusy = nullptr;
    QVBoxLayout *m_bannerHolder = nullptr;
    QPointer<QWidget> m_banner;
    QPushButton *m_bulk = nullptr;
    QWidget *m_filter = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QScrollArea *m_list = nullptr;
    PullToRefresh *m_pull = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_authorSlot = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    QPointer<QWidget> m_statusView;
    // Rows past the viewport that still get their cards: a few rows each way.
    static constexpr int kRowsBeyond = 3;
    QHash<QString, QWidget *> m_rows;
    QHash<QString, BookModel> m_rowBooks;
    // The height of a row before its card is built.
    int m_rowEstimate = 172;
    QHash<QString, BookshelfBookCard *> m_cards;
    QStringList m_shownIds;
    bool m_drawingList = false;
    bool m_listStale = false; // a refresh was asked for while the list was being drawn
    QHash<QString, bool> m_noContent;
    QHash<QString, int> m_pageCounts;
    QSet<QString> m_pageCountAsked;
};
