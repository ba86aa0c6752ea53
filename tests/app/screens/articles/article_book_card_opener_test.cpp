/*
 * Checks where a tap on a book card in an article leads: to the reader, to the download page or to
 * a message. A made-up library answers after a short delay, and openers that write to a log take
 * the place of real pages. The log is thus the whole result, and an empty one means nothing was
 * opened or said.
 */
#include "app/screens/articles/article_book_card_opener.h"
#include "app/services/articles/article_book_links.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace bookCardOpenerTest {

QCoro::Task<std::optional<BookModel>> bookAfter(Clock &clock, std::optional<BookModel> book)
{
    co_await clock.delay(10ms); // the library answers on a later turn
    co_return book;
}

QCoro::Task<> noted(std::vector<QString> &log, QString entry)
{
    log.push_back(std::move(entry));
    co_return;
}

struct BookCardOpening : testing::Test {
    FakeClock clock {1'700'000'000'000};
    std::vector<QString> log;

    // Knows two ids and answers any other with no book; just the one named downloaded has the flag
    // set.
    ArticleBookLinks::Sources library()
    {
        ArticleBookLinks::Sources sources;
        sources.libraryBook = [this](QString id) {
            std::optional<BookModel> book;
            if (id == u"downloaded"_s || id == u"remote"_s)
                book = BookModel {.id = id, .title = id, .isDownloaded = id == u"downloaded"_s};
            return bookAfter(clock, book);
        };
        return sources;
    }

    ArticleBookCardOpener::Openers openers()
    {
        ArticleBookCardOpener::Openers made;
        made.openReader = [this](QWidget *, BookModel book) { return noted(log, u"reader:"_s + book.id); };
        made.openDownload = [this](QWidget *, BookModel book) { return noted(log, u"download:"_s + book.id); };
        made.showMessage = [this](QWidget *, QString message) { log.push_back(u"message:"_s + message); };
        return made;
    }
};

TEST_F(BookCardOpening, OpensTheReaderOrTheDownloadPageOrSaysTheBookIsMissing)
{
    const struct {
        const char *name;
        QString id;
        QString outcome;
    } rows[] = {
        {"downloaded", u"downloaded"_s, u"reader:downloaded"_s},
        {"notDownloaded", u"remote"_s, u"download:remote"_s},
        {"nowhere", u"gone"_s, u"message:Кітап базадан табылмады"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        QWidget screen;
        ArticleBookLinks links(library());
        const SharedSegmentOptions::BookTap tap = ArticleBookCardOpener::bookTap(&screen, links, openers());
        runTask(clock, tap(BookCardData {.id = row.id}));
        // Comparing the whole log also rules out a second entry, such as a message after the
        // reader opened.
        EXPECT_EQ(log, std::vector<QString> {row.outcome});
    }
}

TEST_F(BookCardOpening, NothingOpensOnceTheArticleIsClosed)
{
    auto screen = std::make_unique<QWidget>();
    auto links = std::make_unique<ArticleBookLinks>(library());
    // The task starts at once and stops in the library's 10 ms delay, so links and screen are
    // deleted while it waits. On waking it must notice this and neither open a page nor show a
    // message.
    QCoro::Task<> opening = ArticleBookCardOpener::openBookFromCard(
        screen.get(), *links, openers(), BookCardData {.id = u"downloaded"_s});
    links.reset();
    screen.reset();
    runTask(clock, std::move(opening));
    EXPECT_TRUE(log.empty());
}

} // namespace bookCardOpenerTest
