/*
 * Checks what the related articles section shows for each state it is given, and what its cards
 * display and do when pressed. A state goes in through setState(), and the tests read the
 * resulting progress widget, message and cards back from the section.
 */
#include "app/widgets/articles/related_article_card.h"
#include "app/widgets/articles/related_articles_section.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace relatedSectionTest {

// Gives each article a category, so a card has a meta line unless a test clears it.
ArticleModel related(const QString &id, const QString &title)
{
    ArticleModel article;
    article.id = id;
    article.title = title;
    article.categoryName = u"Тарих"_s;
    return article;
}

TEST(RelatedArticlesSection, ShowsProgressMessageOrUpToThreeCardsInThatOrderOfTests)
{
    const QList<ArticleModel> four {
        related(u"1"_s, u"Бір"_s), related(u"2"_s, u"Екі"_s), related(u"3"_s, u"Үш"_s), related(u"4"_s, u"Төрт"_s)};
    // The rows pin the precedence. Loading wins although articles and a message are set too, a
    // message stands in for cards, four articles are cut to three cards, and an empty state gets
    // the section's own "nothing found" text.
    const struct {
        const char *name;
        RelatedArticlesState state;
        bool progress;
        QString message;
        int cards;
    } rows[] = {
        {"searching", {.isLoading = true, .articles = four, .message = u"x"_s}, true, {}, 0},
        {"failed", {.message = u"Ұқсас мақалаларды жүктеу мүмкін болмады"_s}, false,
            u"Ұқсас мақалаларды жүктеу мүмкін болмады"_s, 0},
        {"found", {.articles = four}, false, {}, 3},
        {"neverSearched", {}, false, u"Ұқсас мақала табылмады"_s, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // No open handler is needed, since nothing is pressed here.
        RelatedArticlesSection section({});
        section.setState(row.state);
        EXPECT_EQ(section.progress() != nullptr, row.progress);
        // A missing message widget reads as an empty string, so the rows without a message expect
        // an empty one.
        EXPECT_EQ(section.messageText() ? section.messageText()->sourceText() : QString(), row.message);
        EXPECT_EQ(section.cards().size(), row.cards);
    }
}

TEST(RelatedArticlesSection, ACardShowsThePreviewTitleAndMetaAndOpensItsArticle)
{
    std::vector<QString> opened;
    RelatedArticlesSection section([&opened](const ArticleModel &article) { opened.push_back(article.id); });
    // Only markup, so nothing is left once the tags are stripped and the card must use its
    // fallback title.
    ArticleModel untitled = related(u"u"_s, u"[B][/B]"_s);
    untitled.categoryName.reset();
    section.setState({.articles = {related(u"t"_s, u"[B]Абай[/B] жолы"_s), untitled}});
    ASSERT_EQ(section.cards().size(), 2);
    const RelatedArticleCard *titled = section.cards().at(0);
    EXPECT_EQ(titled->titleText()->sourceText(), u"Абай жолы"_s);
    EXPECT_EQ(titled->titleText()->maxLines(), 4);
    EXPECT_EQ(titled->metaText()->sourceText(), u"Тарих"_s);
    EXPECT_EQ(section.cards().at(1)->titleText()->sourceText(), u"Мақала"_s);
    // Without a category the meta text is not created at all, rather than created empty.
    EXPECT_EQ(section.cards().at(1)->metaText(), nullptr);
    section.cards().at(1)->press();
    // Comparing the whole list proves that one press opens one article, and the right one.
    EXPECT_EQ(opened, std::vector<QString> {u"u"_s});
}

} // namespace relatedSectionTest
