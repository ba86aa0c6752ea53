/*
 * Checks how an article leads on to related articles and books, first with the links object alone
 * on a bare widget, then with it installed in a whole reader page. The sources are small functions
 * that answer at once, and the tests log or count the calls to see what was asked and in which
 * order.
 */
#include "app/screens/articles/article_reader_links.h"
#include "app/screens/articles/article_reader_screen.h"
#include "app/widgets/articles/related_articles_section.h"
#include "app/widgets/kit/navigator.h"
#include "tests/support/fake_article_reader_sources.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace readerLinksTest {

// Ends without ever suspending. The list is taken by value, so it lives in the coroutine's own
// frame and not in a temporary of the caller.
QCoro::Task<QList<ArticleModel>> readyArticles(QList<ArticleModel> articles)
{
    co_return articles;
}

ArticleModel titled(const QString &id)
{
    return ArticleModel {.id = id, .title = u"Мақала "_s + id};
}

// Both callbacks write to one log, so the comparison also fixes their order: the open is tracked
// before the new reader is pushed. The card at position 1 is the second article, r2.
TEST(ArticleReaderLinks, ARelatedCardRecordsItsOpenAndPushesANewReader)
{
    QWidget screen;
    std::vector<QString> log;
    ArticleReaderLinks::Parts parts;
    parts.related.nextToRead = [](QString) {
        return readyArticles({titled(u"r1"_s), titled(u"r2"_s), titled(u"r3"_s)});
    };
    parts.trackOpen = [&log](const ArticleModel &article, const QString &source) {
        log.push_back(u"track:"_s + article.id + u':' + source);
    };
    const auto openReader = [&log](QWidget *context, ArticleModel article) -> QCoro::Task<> {
        log.push_back(u"push:"_s + article.id + (context ? u" over the reader"_s : QString()));
        co_return;
    };
    ArticleReaderLinks links(&screen, openReader, std::move(parts));
    links.articleInstalled(titled(u"a"_s));
    runPendingEvents();
    ASSERT_EQ(links.section()->cards().size(), 3);
    links.section()->cards().at(1)->press();
    EXPECT_EQ(log, (std::vector<QString> {u"track:r2:article_reader_related_open"_s, u"push:r2 over the reader"_s}));
}

QCoro::Task<QList<BookModel>> readyBooks(QList<BookModel> books)
{
    co_return books;
}

// No book is found, so no card (whose cover would go to the network) is drawn; the tags still go.
TEST(ArticleReaderLinks, TheReaderStripsItsLinkTagsAndShowsTheRelatedSectionUnderItsSegments)
{
    FakeClock clock;
    Navigator navigator;
    navigator.addWidget(new QWidget);
    navigator.resize(420, 760);
    navigator.show();
    auto backend = std::make_shared<fake_article_reader::Backend>();
    const ArticleModel record = fake_article_reader::article(u"a1"_s,
        fake_article_reader::paragraphs({u"Бірінші абзац."_s, u"Қараңыз [LINK url=/books/abc-def]кітапты[/LINK]."_s}));
    backend->remote = record;
    // The same record is handed in and served by the back end, yet the library is expected to be
    // read just once for its one book tag.
    auto *screen = new ArticleReaderScreen(clock, fake_article_reader::sourcesFor(clock, backend), {.article = record});
    int libraryReads = 0;
    ArticleReaderLinks::Parts parts;
    parts.books.libraryBooks = [&libraryReads] {
        ++libraryReads;
        return readyBooks({});
    };
    parts.related.nextToRead = [](QString) {
        return readyArticles({titled(u"r1"_s), titled(u"r2"_s), titled(u"r3"_s)});
    };
    // Installed before the page is pushed and started, so the first load already goes through the
    // links.
    screen->setLinks(std::make_unique<ArticleReaderLinks>(
        screen, [](QWidget *, ArticleModel) -> QCoro::Task<> { co_return; }, std::move(parts)));
    navigator.push(screen);
    screen->start();
    runTask(clock, clock.delay(std::chrono::seconds(1)));

    EXPECT_EQ(fake_article_reader::textsOf(screen->state().displaySegments()),
        (QStringList {u"Бірінші абзац."_s, u"Қараңыз кітапты ."_s})); // each tag becomes one space
    EXPECT_EQ(libraryReads, 1);
    auto *section = screen->findChild<RelatedArticlesSection *>(u"relatedArticlesSection"_s);
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->isVisibleTo(screen));
    EXPECT_EQ(section->cards().size(), 3);
}

} // namespace readerLinksTest
