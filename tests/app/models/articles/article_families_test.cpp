/*
 * Pins how an article is sorted into the story, general or current affairs family from its
 * category, type and tag texts, in Kazakh or English. Tables give the source fields and the family
 * key expected, and the query methods must agree with that key. Further tests cover the key
 * normalisation on its own, the separate notion of a special article, and the tokens listed from
 * the same fields.
 */
#include "app/models/articles/article_model.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes a copy and overwrites the identifier and title, so a row needs to name just the fields
// that affect the family.
ArticleModel familyArticle(ArticleModel article)
{
    article.id = u"a"_s;
    article.title = u"t"_s;
    return article;
}

// Categories outrank the type, and the type outranks tags, but not simply by first match. News as
// a type alone gives current affairs, yet a general category overrides it. Story and general
// categories together give story, until a current affairs type tips the result. In the last row
// category and type each name two families, and the tags settle it. Designated initialisers must
// follow the member order, so tags come before categoryName.
TEST(ArticleFamilies, InferTheFamilyFromCategoriesThenTypeThenTags)
{
    const struct {
        const char *name;
        ArticleModel article;
        QString family;
    } rows[] = {
        {"nothingAtAll", {}, u"general"_s},
        {"storiesCategory", {.categoryName = u"Әңгімелер"_s}, u"story"_s},
        {"articlesCategory", {.categoryName = u"Мақалалар"_s}, u"general"_s},
        {"currentAffairsCategoryInKazakh", {.categoryName = u"Ағымдағы істер"_s}, u"current_affairs"_s},
        {"newsTypeAloneIsWeakCurrentAffairs", {.articleType = u"news"_s}, u"current_affairs"_s},
        {"newsTypeUnderAGeneralCategory", {.categoryId = u"general"_s, .articleType = u"news"_s}, u"general"_s},
        {"generalCategoryDecidesBeforeAStoryType", {.categoryName = u"general"_s, .articleType = u"story"_s},
            u"general"_s},
        {"categoriesOfStoryAndGeneral",
            {.categories = {{.id = 1, .name = u"Әңгімелер"_s}, {.id = 2, .name = u"Мақалалар"_s}}}, u"story"_s},
        {"categoriesOfStoryAndGeneralWithACurrentAffairsType",
            {.articleType = u"current-affairs"_s,
                .categories = {{.id = 1, .name = u"Әңгімелер"_s}, {.id = 2, .name = u"Мақалалар"_s}}},
            u"current_affairs"_s},
        {"storyMarkerTagAlone", {.tags = u"[!STORY]"_s}, u"story"_s},
        {"storyMarkerTagUnderAGeneralCategory", {.tags = u"[!STORY]"_s, .categoryName = u"general"_s}, u"general"_s},
        {"tagsOfGeneralAndCurrentAffairs", {.tags = u"general, current affairs"_s}, u"current_affairs"_s},
        {"generalIdWithACurrentAffairsName", {.categoryId = u"general"_s, .categoryName = u"Current Affairs"_s},
            u"current_affairs"_s},
        {"conflictSettledByTheTags",
            {.tags = u"ideas"_s, .categoryName = u"Ideas, current affairs"_s, .articleType = u"idea; current"_s},
            u"general"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ArticleModel article = familyArticle(row.article);
        EXPECT_EQ(article.articleFamily(), row.family);
        EXPECT_TRUE(article.belongsToArticleFamily(row.family));
        // For a current affairs article both of these must be false.
        EXPECT_EQ(article.isStoryArticle(), row.family == u"story"_s);
        EXPECT_EQ(article.isGeneralArticle(), row.family == u"general"_s);
    }
}

TEST(ArticleFamilies, NameFamiliesInEitherLanguage)
{
    // Unknown or empty text falls back to general. News yields to another family named beside it:
    // "stories, news" is story and "NEWS, Ideas" is general. The three keys map to themselves, so
    // normalising twice changes nothing.
    const struct {
        QString text;
        QString family;
    } rows[] = {
        {u""_s, u"general"_s},
        {u"general news"_s, u"general"_s},
        {u"poetry"_s, u"general"_s},
        {u"stories, news"_s, u"story"_s},
        {u"news"_s, u"current_affairs"_s},
        {u"NEWS, Ideas"_s, u"general"_s},
        {u"general"_s, u"general"_s},
        {u"story"_s, u"story"_s},
        {u"current_affairs"_s, u"current_affairs"_s},
        {u"Ағымдағы істер"_s, u"current_affairs"_s},
        {u"хикаят"_s, u"story"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(ArticleModel::normalizeArticleFamilyKey(row.text), row.family);
    }
    const ArticleModel currentAffairs = familyArticle({.categoryName = u"News and current affairs"_s});
    EXPECT_TRUE(currentAffairs.belongsToArticleFamily(u"Ағымдағы істер"_s));
    EXPECT_FALSE(currentAffairs.isSameArticleFamily(familyArticle({.articleType = u"Хикая"_s})));
    EXPECT_TRUE(currentAffairs.isSameArticleFamily(familyArticle({.tags = u"news"_s})));
}

// Tags, content tags held as JSON text, the story marker and both flags each suffice alone. The
// same kind of word in a category or type does not count.
TEST(ArticleFamilies, SpecialArticlesAreMarkedOrTaggedNeverCategorised)
{
    EXPECT_TRUE(familyArticle({.tags = u"факт"_s}).isSpecialArticle());
    EXPECT_TRUE(familyArticle({.contentTags = uR"(["Editor pick"])"_s}).isSpecialArticle());
    EXPECT_TRUE(familyArticle({.tags = u"[!STORY]"_s}).isSpecialArticle());
    EXPECT_TRUE(familyArticle({.isFeatured = true}).isSpecialArticle());
    EXPECT_TRUE(familyArticle({.isSpecial = true}).isSpecialArticle());
    EXPECT_FALSE(familyArticle({.categoryName = u"Факт"_s, .articleType = u"featured"_s}).isSpecialArticle());
}

TEST(ArticleFamilies, FamilyTokensListTypeThenCategoriesThenTags)
{
    // The type gives two tokens, the category one and the tags two, but the tags repeat tokens
    // already listed, so three remain. Here the type comes first, unlike in the family decision,
    // where the category leads.
    const ArticleModel article
        = familyArticle({.tags = u"Story, ideas"_s, .categoryName = u"Ideas"_s, .articleType = u"Article, story"_s});
    EXPECT_EQ(article.articleTypeFamilyTokens(), (QStringList {u"ARTICLE"_s, u"STORY"_s}));
    EXPECT_EQ(article.articleCategoryFamilyTokens(), QStringList {u"IDEAS"_s});
    EXPECT_EQ(article.articleFamilyTokens(), (QStringList {u"ARTICLE"_s, u"STORY"_s, u"IDEAS"_s}));
}

} // namespace
