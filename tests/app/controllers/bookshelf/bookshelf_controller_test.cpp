/*
 * Checks the bookshelf from two sides: the catalog functions directly, for ranking and categories,
 * and the controller through Shelf, for filling, refreshing, downloading, deleting and closing.
 * Shelf puts a controller over a fake clock and a scripted backend and records its messages and
 * questions. A typical test scripts the backend, calls start, delivers lists on the stream, runs a
 * task or moves the clock, and then compares the controller's state with the backend's call
 * records. Time moves only through the clock, so the exact moments of timers can be tested.
 */
#include "app/controllers/bookshelf/bookshelf_catalog.h"
#include "app/controllers/bookshelf/bookshelf_controller.h"
#include "app/services/books/book_service_texts.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/fake_bookshelf_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace bookshelf_controller_test {
namespace {

// A book created `daysAgo` days before 2025-01-01 with a local cover, so it shows at once.
BookModel book(QString id, int daysAgo = 0, bool downloaded = false, QString categoryId = {})
{
    BookModel model;
    model.id = std::move(id);
    model.title = u"Кітап "_s + model.id;
    model.createdAt = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC).addDays(-daysAgo).toString(Qt::ISODate);
    model.localCoverPath = u"/covers/"_s + model.id + u".jpg"_s;
    model.isDownloaded = downloaded;
    // Left unset rather than empty, so a book without a category differs from one with a blank
    // identifier.
    if (!categoryId.isEmpty())
        model.categoryId = categoryId;
    return model;
}

BookCategory category(QString id, QString name, qint64 order = 0)
{
    BookCategory model;
    model.id = std::move(id);
    model.name = std::move(name);
    model.displayOrder = order;
    return model;
}

// Keeps the order of the list, so comparing the result checks the ranking as well as the contents.
QStringList idsOf(const QList<BookModel> &books)
{
    QStringList ids;
    for (const BookModel &model : books)
        ids.append(model.id);
    return ids;
}

RefreshResult onlineWithError()
{
    // The values are given by position, so a change in the order of RefreshResult's fields would
    // alter this answer without a compile error.
    return RefreshResult {true, true, std::make_exception_ptr(std::runtime_error("no data"))};
}

// A shelf over the fake services, with its messages and questions recorded.
struct Shelf {
    explicit Shelf(BookshelfOpening opening = {})
        : backend(std::make_shared<FakeBookshelfBackend>(clock))
        , controller(std::make_unique<BookshelfController>(clock, backend, std::move(opening)))
    {
        QObject::connect(controller.get(), &BookshelfController::message,
            [this](const BookshelfMessage &message) { messages.append(message); });
        // The handler returns the task of a static coroutine that takes the answer by value. The
        // reply is therefore fixed when the question is asked, and the coroutine depends on
        // neither the lambda nor the Shelf.
        controller->setAsk([this](QString title, QString text) {
            questions.append(title + u" | "_s + text);
            return answerWith(answer);
        });
    }
    // Ends what a test leaves under way (a slow refresh, say): the disposed controller's waits run out on the
    // clock and find it gone.
    ~Shelf()
    {
        // The controller is already gone where a test closed the screen itself. Running the clock
        // out here, before the members are destroyed, lets suspended tasks resume while backend
        // and clock still exist.
        if (controller)
            controller->dispose();
        clock.runOut();
    }
    static QCoro::Task<bool> answerWith(bool yes) { co_return yes; }
    void start()
    {
        controller->start();
        // Moving by 0 ms runs what is already due without letting any timer with a real delay
        // fire.
        clock.advance(0ms);
    }
    // Delivers a list on the book stream and lets it arrive.
    void deliver(const QList<BookModel> &list)
    {
        backend->books->add(list);
        clock.advance(0ms);
    }
    QStringList texts() const
    {
        QStringList all;
        for (const BookshelfMessage &message : messages)
            all.append(message.text);
        return all;
    }

    // The clock comes first because backend and controller are built from it; destruction runs the
    // other way round, so it also goes last.
    FakeClock clock;
    std::shared_ptr<FakeBookshelfBackend> backend;
    std::unique_ptr<BookshelfController> controller;
    QList<BookshelfMessage> messages;
    QStringList questions;
    bool answer = true;
};

} // namespace

TEST(BookshelfFilling, SnapshotFillsOnlyAnEmptyShelf)
{
    {
        SCOPED_TRACE("snapshotAlone");
        Shelf shelf;
        shelf.backend->snapshot.books = {book(u"s1"_s, 1), book(u"s2"_s, 2)};
        shelf.start();
        EXPECT_EQ(idsOf(shelf.controller->books()), QStringList({u"s1"_s, u"s2"_s}));
        EXPECT_FALSE(shelf.controller->isLoading());
    }
    {
        SCOPED_TRACE("streamFirst");
        Shelf shelf;
        shelf.backend->snapshot.books = {book(u"s1"_s, 1)};
        // The delay makes the stored snapshot arrive after the stream's list. It must then be
        // dropped, or older data would replace newer.
        shelf.backend->snapshotDelay = 100ms;
        shelf.start();
        shelf.deliver({book(u"db1"_s, 1)});
        shelf.clock.advance(100ms);
        EXPECT_EQ(idsOf(shelf.controller->books()), QStringList({u"db1"_s}));
    }
    {
        SCOPED_TRACE("myBooksWithNothingStartedShowsEmpty");
        Shelf shelf(BookshelfOpening {.downloadedOnly = true});
        // The snapshot's only book is not downloaded, so this shelf has nothing to show; it must
        // end as empty, not go on loading.
        shelf.backend->snapshot.books = {book(u"s1"_s, 1)};
        shelf.start();
        EXPECT_TRUE(shelf.controller->books().isEmpty());
        EXPECT_FALSE(shelf.controller->isLoading());
    }
}

TEST(BookshelfFilling, EmptyStreamListBeforeAnyRefreshKeepsTheBooks)
{
    Shelf shelf;
    // Holds the refresh open, so the empty list arrives while it is still unknown whether the
    // shelf is really empty.
    shelf.backend->refreshDelay = 10s;
    shelf.start();
    shelf.deliver({book(u"a"_s), book(u"b"_s, 1)});
    shelf.deliver({});
    EXPECT_EQ(shelf.controller->books().size(), 2);
    // Once a refresh was attempted, an empty list is the truth.
    shelf.clock.advance(21s);
    ASSERT_TRUE(shelf.controller->refreshAttempted());
    shelf.deliver({});
    EXPECT_TRUE(shelf.controller->books().isEmpty());
}

TEST(BookshelfFilling, ListWithoutLocalCoversWaitsForTheCoverWarmUp)
{
    Shelf shelf;
    shelf.start();
    shelf.deliver({book(u"a"_s)});
    BookModel remote = book(u"r"_s);
    // With an address but no local file the cover would still have to be fetched, so the old list
    // stays on the shelf until the warm-up ends, here within a second.
    remote.localCoverPath.reset();
    remote.coverUrl = u"https://cdn.example.test/r.jpg"_s;
    shelf.deliver({remote});
    EXPECT_EQ(idsOf(shelf.controller->books()), QStringList({u"a"_s}));
    shelf.clock.advance(1s);
    EXPECT_EQ(idsOf(shelf.controller->books()), QStringList({u"r"_s}));
}

TEST(BookshelfRanking, PinsTheNewestAndRecommendsWithinWindowAndTail)
{
    const auto noLocal = [](const QList<BookModel> &) { return QStringList(); };
    {
        SCOPED_TRACE("threeBooksAllPinned");
        const QList<BookModel> books {book(u"old"_s, 30), book(u"new"_s, 1), book(u"mid"_s, 10)};
        // The recommended "old" still comes last: with only three books the order is by date
        // alone.
        EXPECT_EQ(idsOf(bookshelfCatalog::rankBooks(books, {u"old"_s}, noLocal)),
            QStringList({u"new"_s, u"mid"_s, u"old"_s}));
    }
    {
        SCOPED_TRACE("hundredBooksRecommendedOldMovesToTailFront");
        QList<BookModel> books;
        for (int day = 0; day < 100; ++day)
            books.append(book(u"b"_s + QString::number(day), day));
        const QList<BookModel> ranked = bookshelfCatalog::rankBooks(books, {u"b80"_s}, noLocal);
        // By date b80 would stand at index 80. The recommendation brings it to 60, the first place
        // after the 60 newest, and no further, so b59 keeps index 59.
        EXPECT_EQ(ranked.at(60).id, u"b80"_s);
        EXPECT_EQ(ranked.at(59).id, u"b59"_s);
        EXPECT_EQ(ranked.at(0).id, u"b0"_s);
        EXPECT_EQ(ranked.size(), 100);
    }
    {
        SCOPED_TRACE("localInterestsFollowTheFeed");
        QList<BookModel> books;
        for (int day = 0; day < 10; ++day)
            books.append(book(u"b"_s + QString::number(day), day));
        const QList<BookModel> ranked = bookshelfCatalog::rankBooks(books, {u"b9"_s}, [](const QList<BookModel> &) {
            return QStringList({u"b8"_s, u"b9"_s});
        });
        // b9 is in both lists and ranks by the feed: it takes index 6, ahead of b8 at 7, although
        // the local list names b8 first.
        EXPECT_EQ(ranked.mid(6, 2).at(0).id, u"b9"_s);
        EXPECT_EQ(ranked.at(7).id, u"b8"_s);
    }
    {
        SCOPED_TRACE("duplicatesAndBlankIds");
        // Identifiers are compared without outer spaces, so the first two are one book and the
        // newer stays, with its identifier as delivered. The blank one is dropped even though it
        // is the newest.
        const QList<BookModel> books {book(u" x"_s, 5), book(u"x "_s, 1), book(u"  "_s, 0)};
        const QList<BookModel> ranked = bookshelfCatalog::rankBooks(books, {}, noLocal);
        ASSERT_EQ(ranked.size(), 1);
        EXPECT_EQ(ranked.at(0).id, u"x "_s);
    }
}

TEST(BookshelfCategories, NamesDifferingInCaseOrSpacingFilterAsOne)
{
    const QList<BookCategory> categories {category(u"c1"_s, u"Әлем әдебиеті"_s, 1),
        category(u"c2"_s, u" әлем  әдебиеті"_s, 2), category(u"c3"_s, u"Тарих"_s, 0)};
    BookModel embedded = book(u"e"_s);
    // A blank categoryId counts as none, so the embedded category's identifier c2 decides. Its
    // name "x" plays no part in the match.
    embedded.categoryId = u"  "_s;
    embedded.category = category(u"c2"_s, u"x"_s);
    const QList<BookModel> books {
        book(u"a"_s, 0, false, u"c1"_s), book(u"b"_s, 1, false, u"c2"_s), book(u"h"_s, 2, false, u"c3"_s), embedded};
    const QList<BookCategory> chips = bookshelfCatalog::catalogCategories(categories);
    // c2 has the same name as c1 apart from case and spacing, so the two share a chip. It carries
    // c1, which has the lower display order, and c3 comes first with order 0.
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips.at(0).id, u"c3"_s);
    EXPECT_EQ(chips.at(1).id, u"c1"_s);
    // Choosing c1 also brings in the books filed under c2: b directly and e through its embedded
    // category.
    EXPECT_EQ(idsOf(bookshelfCatalog::visibleBooks(books, categories, u"c1"_s)), QStringList({u"a"_s, u"b"_s, u"e"_s}));
    EXPECT_EQ(idsOf(bookshelfCatalog::visibleBooks(books, categories, std::nullopt)).size(), 4);
    // The outer space goes, but case and the double space inside are kept, unlike in the
    // comparison of names. Without a selection the shelf title is used, also trimmed.
    EXPECT_EQ(bookshelfCatalog::authorCategoryScope(categories, u"c2"_s, std::nullopt), u"әлем  әдебиеті"_s);
    EXPECT_EQ(bookshelfCatalog::authorCategoryScope(categories, std::nullopt, u" Шелф "_s), u"Шелф"_s);
}

TEST(BookshelfCategories, StreamKeepsChipsOnEmptyAndClearsAVanishedSelection)
{
    Shelf shelf;
    shelf.start();
    shelf.backend->categories->add({category(u"c1"_s, u"Тарих"_s), category(u"c2"_s, u"Ғылым"_s)});
    shelf.clock.advance(0ms);
    shelf.controller->selectCategory(u"c2"_s);
    // An empty list does not clear the chips, and so leaves the selection of c2 valid; only the
    // later list that names c1 alone removes it.
    shelf.backend->categories->add({});
    shelf.clock.advance(0ms);
    EXPECT_EQ(shelf.controller->categories().size(), 2);
    shelf.backend->categories->add({category(u"c1"_s, u"Тарих"_s)});
    shelf.clock.advance(0ms);
    EXPECT_FALSE(shelf.controller->selectedCategoryId().has_value());
}

TEST(BookshelfSlowNetworkHint, ShowsAfterEightSecondsOnlyWhileNothingIsShown)
{
    {
        SCOPED_TRACE("nothingShown");
        Shelf shelf;
        shelf.backend->refreshDelay = 60s;
        shelf.start();
        // The refresh 250 ms after the first frame arms the hint again.
        shelf.clock.advance(8100ms);
        EXPECT_FALSE(shelf.controller->showSlowNetworkHint());
        shelf.clock.advance(200ms);
        EXPECT_TRUE(shelf.controller->showSlowNetworkHint());
        // Books arriving hide it.
        shelf.deliver({book(u"a"_s)});
        EXPECT_FALSE(shelf.controller->showSlowNetworkHint());
    }
    {
        SCOPED_TRACE("snapshotShown");
        Shelf shelf;
        shelf.backend->refreshDelay = 60s;
        shelf.backend->snapshot.books = {book(u"s"_s)};
        shelf.start();
        // Well past 8250 ms, but the snapshot's book is on the shelf, so the hint stays away
        // although the refresh is still pending.
        shelf.clock.advance(9s);
        EXPECT_FALSE(shelf.controller->showSlowNetworkHint());
    }
}

TEST(BookshelfRepair, TwoOnlineErrorsOnAnEmptyShelfRepairOnce)
{
    // The shelf is not started, so no timed refresh adds to the counts. Five answers are queued
    // for each call, enough for the four refreshes below to meet the error.
    Shelf shelf;
    for (int i = 0; i < 5; ++i) {
        shelf.backend->previewAnswers.push_back(onlineWithError());
        shelf.backend->allAnswers.push_back(onlineWithError());
    }
    runTask(shelf.clock, shelf.controller->triggerRefresh(true));
    // The preview's answer in the same refresh does not count twice.
    EXPECT_EQ(shelf.controller->emptyRefreshStreak(), 1);
    EXPECT_EQ(shelf.backend->resets, 0);
    runTask(shelf.clock, shelf.controller->triggerRefresh(true));
    // Gives the repair, which goes on beyond the refresh that set it off, time to finish its own
    // refresh.
    shelf.clock.advance(1s);
    EXPECT_EQ(shelf.backend->resets, 1);
    EXPECT_EQ(shelf.backend->imageCacheClears, 1);
    EXPECT_EQ(shelf.backend->contentCacheClears, 1);
    ASSERT_EQ(shelf.backend->reports.size(), 1);
    EXPECT_EQ(shelf.backend->reports.at(0).message, u"Automatic storage/cache reset executed"_s);
    EXPECT_EQ(shelf.backend->reports.at(0).options.additionalInfo["source"], "auto_storage_cleanup");
    EXPECT_TRUE(shelf.texts().contains(u"Кэш тазаланды. Қайта жүктелуде..."_s));
    // The repair's own refresh and a third one find it done.
    runTask(shelf.clock, shelf.controller->triggerRefresh(true));
    EXPECT_EQ(shelf.backend->resets, 1);
    // Two refreshes before the repair, the repair's own and the one after it make four. A repair
    // that did not remember having run would clear the storage again.
    EXPECT_EQ(shelf.backend->allCalls, 4);
}

TEST(BookshelfReport, ManualReportCarriesTheShelfState)
{
    Shelf shelf(BookshelfOpening {.title = u"Менің кітаптарым"_s});
    shelf.backend->reportAccepted = false;
    runTask(shelf.clock, shelf.controller->reportChinaIssue(u"bookshelf_empty"_s));
    ASSERT_EQ(shelf.backend->reports.size(), 1);
    const auto &report = shelf.backend->reports.at(0);
    EXPECT_EQ(report.message, u"Bookshelf China issue reported manually"_s);
    EXPECT_EQ(report.options.additionalInfo["source"], "bookshelf_empty");
    EXPECT_EQ(report.options.additionalInfo["categoryName"], "Менің кітаптарым");
    // The shelf was never started, so no refresh was attempted; the state is sent as text, not as
    // a boolean.
    EXPECT_EQ(report.options.additionalInfo["refreshAttempted"], "false");
    // A manual report is forced through, while the failed downloads tested below leave forceSend
    // off.
    EXPECT_TRUE(report.options.forceSend);
    EXPECT_EQ(shelf.texts(), QStringList({u"Қате туралы хабар жіберілмеді"_s}));
    EXPECT_FALSE(shelf.controller->isReportingIssue());
}

TEST(BookshelfDownloads, ASecondTapOnADownloadingBookDoesNothing)
{
    Shelf shelf;
    shelf.start();
    shelf.deliver({book(u"a"_s)});
    QCoro::Task<> first = shelf.controller->downloadBook(book(u"a"_s));
    // Lets the first download reach its wait, so that the second tap meets a book under way.
    shelf.clock.advance(0ms);
    EXPECT_TRUE(shelf.controller->isDownloading(u"a"_s));
    EXPECT_EQ(shelf.controller->downloadStatus().value(u"a"_s), u"Кітап мазмұны жүктелуде..."_s);
    // Run first, while the first download has not been waited for. A single entry in downloads,
    // localStates and saves then shows that the second tap left no trace.
    runTask(shelf.clock, shelf.controller->downloadBook(book(u"a"_s)));
    runTask(shelf.clock, std::move(first));
    EXPECT_EQ(shelf.backend->downloads, QStringList({u"a"_s}));
    EXPECT_TRUE(shelf.controller->books().at(0).isDownloaded);
    EXPECT_EQ(shelf.backend->localStates, (QList<QPair<QString, bool>> {{u"a"_s, true}}));
    EXPECT_EQ(shelf.backend->saves, (QList<QPair<QString, bool>> {{u"a"_s, true}}));
    EXPECT_TRUE(shelf.texts().contains(u"Кітап дайын"_s));
    // The image job is queued after the download task itself has ended, so it needs more time on
    // the clock.
    shelf.clock.advance(1s);
    EXPECT_EQ(shelf.backend->imageJobs, QStringList({u"a"_s}));
    EXPECT_FALSE(shelf.controller->isDownloading(u"a"_s));
}

TEST(BookshelfDownloads, FailuresTellNoContentFromOthers)
{
    Shelf shelf;
    shelf.start();
    shelf.deliver({book(u"none"_s), book(u"net"_s, 1)});
    shelf.backend->downloadFailures.insert(u"none"_s, BookServiceTexts::noContent);
    shelf.backend->downloadFailures.insert(u"net"_s, u"timeout"_s);
    runTask(shelf.clock, shelf.controller->downloadBook(book(u"none"_s)));
    runTask(shelf.clock, shelf.controller->downloadBook(book(u"net"_s, 1)));
    ASSERT_EQ(shelf.messages.size(), 2);
    EXPECT_EQ(shelf.messages.at(0).kind, BookshelfMessage::Kind::Warning);
    EXPECT_EQ(shelf.messages.at(0).text, u"Кітап жоқ"_s);
    // Trying again cannot help a book without content, so only the other failure offers a retry,
    // and that message stays until it is dismissed.
    EXPECT_FALSE(shelf.messages.at(0).retryBook.has_value());
    EXPECT_EQ(shelf.messages.at(1).kind, BookshelfMessage::Kind::Error);
    EXPECT_EQ(shelf.messages.at(1).text, u"Кітапты түсіруде қателік байқалды"_s);
    ASSERT_TRUE(shelf.messages.at(1).retryBook.has_value());
    EXPECT_EQ(shelf.messages.at(1).duration, BookshelfMessage::kUntilDismissed);
    EXPECT_TRUE(shelf.controller->downloadProgress().isEmpty());
    ASSERT_EQ(shelf.backend->reports.size(), 2);
    // The raw reason goes into the report, while the user sees the general text. The progress sent
    // is the value reached before the failure, although the progress map is cleared by then.
    EXPECT_EQ(shelf.backend->reports.at(1).message, u"Book download failed: timeout"_s);
    EXPECT_EQ(shelf.backend->reports.at(1).options.additionalInfo["progress"], "0.5");
    EXPECT_FALSE(shelf.backend->reports.at(1).options.forceSend);
}

TEST(BookshelfDownloads, DownloadAllCountsWhatArrived)
{
    Shelf shelf;
    shelf.start();
    QList<BookModel> books;
    // The last book is already downloaded, so 5 of 6 are fetched; b1 and b3 fail, which gives 3
    // arrived and 2 to retry.
    for (int i = 0; i < 6; ++i)
        books.append(book(u"b"_s + QString::number(i), i, i == 5));
    shelf.deliver(books);
    shelf.backend->downloadFailures.insert(u"b1"_s, u"timeout"_s);
    shelf.backend->downloadFailures.insert(u"b3"_s, u"timeout"_s);
    runTask(shelf.clock, shelf.controller->downloadAllBooks());
    // The list is compared whole: failures within a bulk download must not add messages of their
    // own.
    EXPECT_EQ(shelf.texts(),
        QStringList({u"Барлығы 5 кітап жүктелуде..."_s, u"3 кітап жүктелді. 2 кітапты қайта жүктеуге болады."_s}));
    EXPECT_EQ(shelf.backend->downloads.size(), 5);
    EXPECT_FALSE(shelf.controller->isBulkBusy());
    // Everything downloaded: nothing is said.
    shelf.messages.clear();
    shelf.backend->downloadFailures.clear();
    runTask(shelf.clock, shelf.controller->downloadAllBooks());
    // Only the two that failed before are fetched again, so the count is 2, not 5.
    EXPECT_EQ(shelf.texts().last(), u"2 кітап жүктелді"_s);
    shelf.messages.clear();
    runTask(shelf.clock, shelf.controller->downloadAllBooks());
    EXPECT_TRUE(shelf.messages.isEmpty());
}

TEST(BookshelfDownloads, AutoDownloadOnADownloadedShelfSaysSoOnce)
{
    Shelf shelf(BookshelfOpening {.autoDownloadAll = true});
    shelf.start();
    shelf.deliver({book(u"a"_s, 0, true)});
    // The second list meets the same condition as the first; the message must not be repeated for
    // it.
    shelf.deliver({book(u"a"_s, 0, true), book(u"b"_s, 1, true)});
    shelf.clock.advance(1s);
    EXPECT_EQ(shelf.texts(), QStringList({u"Барлық кітап әлдеқашан жүктелген"_s}));
    EXPECT_TRUE(shelf.backend->downloads.isEmpty());
}

TEST(BookshelfDeletion, AskedDeletionsDeleteOnlyOnYes)
{
    Shelf shelf;
    shelf.start();
    shelf.deliver({book(u"a"_s, 0, true), book(u"b"_s, 1, true)});
    // Answering no still records the question, so the text can be checked while nothing is
    // deleted.
    shelf.answer = false;
    runTask(shelf.clock, shelf.controller->confirmDeleteBook(shelf.controller->books().at(0)));
    EXPECT_EQ(shelf.questions,
        QStringList({u"Кітапты өшіру | «Кітап a» кітабын өшіргіңіз келе ме? Барлық жүктелген файлдар өшіріледі."_s}));
    EXPECT_TRUE(shelf.backend->deletedFolders.isEmpty());
    shelf.answer = true;
    runTask(shelf.clock, shelf.controller->confirmDeleteBook(shelf.controller->books().at(0)));
    EXPECT_EQ(shelf.backend->deletedFolders, QStringList({u"a"_s}));
    EXPECT_FALSE(shelf.controller->books().at(0).isDownloaded);
    EXPECT_EQ(shelf.texts().last(), u"«Кітап a» кітабы өшірілді"_s);
    runTask(shelf.clock, shelf.controller->confirmClearAllDownloaded());
    // The count is 1 because a was deleted above and only b is still downloaded.
    EXPECT_EQ(shelf.questions.last(), u"Барлық кітапты өшіру | 1 кітапты толық өшіргіңіз келе ме?"_s);
    EXPECT_EQ(shelf.backend->deletedFolders, QStringList({u"a"_s, u"b"_s}));
    EXPECT_EQ(shelf.texts().last(), u"Барлық кітаптар өшірілді"_s);
    EXPECT_EQ(shelf.messages.last().duration, BookshelfMessage::kLong);
}

TEST(BookshelfDeletion, AnIdentifierThatCannotNameAFolderDeletesNothing)
{
    // A fixed fault: ".." once reached the folder removal and would have removed the whole books folder.
    Shelf shelf;
    BookModel escape = book(u"x"_s, 0, true);
    // Set after the book is built, so the rest of the model is an ordinary downloaded book and the
    // identifier alone causes the refusal.
    escape.id = u".."_s;
    runTask(shelf.clock, shelf.controller->deleteDownloadedBook(escape));
    EXPECT_TRUE(shelf.backend->deletedFolders.isEmpty());
    // The refusal has to come before the record is touched as well; otherwise the shelf would show
    // the book as not downloaded while its files remain.
    EXPECT_TRUE(shelf.backend->localStates.isEmpty());
    EXPECT_EQ(shelf.texts(), QStringList({u"Кітапты өшіруде қателік: Кітап идентификаторы жарамсыз."_s}));
}

TEST(BookshelfJobs, RetryOfAJobOffTheShelfOnlySetsItRunning)
{
    Shelf shelf;
    shelf.start();
    shelf.deliver({book(u"a"_s, 0, true)});
    TransferJob away;
    away.id = u"book_images_z"_s;
    away.bookId = u"z"_s;
    away.status = u"failed"_s;
    // Book z is not on the shelf, so there is no model to start an image job with; the job's
    // status alone changes.
    runTask(shelf.clock, shelf.controller->retryJob(away));
    EXPECT_EQ(shelf.backend->jobStatuses, (QList<QPair<QString, QString>> {{u"book_images_z"_s, u"running"_s}}));
    EXPECT_TRUE(shelf.backend->imageJobs.isEmpty());
    TransferJob here = away;
    here.id = u"book_images_a"_s;
    here.bookId = u"a"_s;
    // This job's book is on the shelf, but without a support folder its images have nowhere to go,
    // so the job has to end as failed and not stay at running.
    shelf.backend->support.reset();
    runTask(shelf.clock, shelf.controller->retryJob(here));
    EXPECT_EQ(shelf.backend->jobStatuses.last(), (QPair<QString, QString> {u"book_images_a"_s, u"failed"_s}));
}

TEST(BookshelfLifecycle, ClosingWhileADownloadWaitsDropsItsResult)
{
    Shelf shelf;
    shelf.start();
    shelf.deliver({book(u"a"_s)});
    QCoro::Task<> downloading = shelf.controller->downloadBook(book(u"a"_s));
    shelf.clock.advance(0ms);
    // Destroys the controller without calling dispose first, while the download's task is
    // suspended and still held here. What follows the wait must not reach into the destroyed
    // controller or send a message.
    shelf.controller.reset();
    runTask(shelf.clock, std::move(downloading));
    EXPECT_TRUE(shelf.messages.isEmpty());
    // The record is still kept: a running download is not cancelled when its screen closes.
    EXPECT_EQ(shelf.backend->localStates.size(), 1);
}

TEST(BookshelfLifecycle, DisposeEndsTheWaitBeforeTheFirstSyncAtOnce)
{
    Shelf shelf;
    shelf.start();
    shelf.controller->dispose();
    // Checked before the clock moves: the timers have to be cancelled by dispose itself, not
    // merely do nothing when they fire.
    EXPECT_EQ(shelf.clock.pendingTimerCount(), 0) << "nothing of the controller left on the clock";
    shelf.clock.advance(1s);
    EXPECT_EQ(shelf.backend->previewCalls, 0);
}

TEST(BookshelfLifecycle, PeriodicRefreshAndStalledJobChecksRunOnTheClock)
{
    Shelf shelf;
    shelf.start();
    shelf.clock.advance(1s);
    const int afterStart = shelf.backend->previewCalls;
    // The one call so far is the first sync, which comes 250 ms after the start.
    EXPECT_EQ(afterStart, 1);
    shelf.clock.advance(900s);
    EXPECT_EQ(shelf.backend->previewCalls, afterStart + 1);
    // 45 checks in 901 s come to one every 20 s: the 45th falls at 900 s.
    EXPECT_EQ(shelf.backend->stalledChecks, 45);
    // Coming back to the foreground refreshes at once, without waiting for the next periodic turn.
    shelf.controller->didChangeAppLifecycleState(AppLifecycleState::Resumed);
    shelf.clock.advance(0ms);
    EXPECT_EQ(shelf.backend->previewCalls, afterStart + 2);
}

} // namespace bookshelf_controller_test
