#include "app/screens/articles/article_reader_links.h"
#include "app/widgets/articles/related_articles_section.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace readerLinksTest {

QCoro::Task<QList<ArticleModel>> readyArticles(QList<ArticleModel> articles)
{
    co_return articles;
}

ArticleModel titled(const QString &id)
{
    return ArticleModel {.id = id, .title = u"Мақала "_s + id};
}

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

} // namespace readerLinksTest
