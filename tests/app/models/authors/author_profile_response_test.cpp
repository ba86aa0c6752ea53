/*
 * Pins how an author's profile is read from JSON and how its books, stories, articles and web
 * links are grouped for display. A material's kind is worked out from its type, label and title,
 * and the profile uses such kinds to pick out web links. Stories are kept apart from the other
 * materials, and one identifier may appear in both the authored and the about lists.
 */
#include "app/models/authors/author_profile_response.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace author_profile_response_test {
namespace {

AuthorArticleItem item(const QString &id, const QString &type, const QString &title = u"Мақала"_s)
{
    return AuthorArticleItem {.id = id, .title = title, .articleType = type};
}

// Joins the title to the identifier so that a test can tell which of two items with the same
// identifier was kept.
QStringList idsOf(const QList<AuthorArticleItem> &items)
{
    QStringList ids;
    for (const AuthorArticleItem &article : items)
        ids += article.id + u':' + article.title;
    return ids;
}

// Type is asked first, so a memoir type holds against a video label. When type and label decide
// nothing, the title counts only if it speaks of a memoir or an essay. "Видео эссе" passes that
// gate through the essay word and then turns out to be media, while "Видео" alone never gets that
// far and stays an article.
TEST(AuthorMaterialKind, TypeThenLabelThenAMemoirOrEssayTitle)
{
    const struct {
        const char *name;
        QString type;
        QString label;
        QString title;
        AuthorMaterialKind kind;
    } rows[] = {
        {"videoType", u"video"_s, u"Әдеби материал"_s, u"Өлең"_s, AuthorMaterialKind::Media},
        {"podcastAnyCase", u"PODCAST"_s, u"Әдеби материал"_s, u""_s, AuthorMaterialKind::Media},
        {"researchLabel", u"research"_s, u"Әдеби зерттеулер"_s, u"Абай мұрасы"_s, AuthorMaterialKind::Article},
        {"memoirTitle", u"article"_s, u"Әдеби материал"_s, u"Замандастар естеліктері"_s, AuthorMaterialKind::Memoir},
        {"videoEssayTitle", u"article"_s, u"Әдеби материал"_s, u"Видео эссе"_s, AuthorMaterialKind::Media},
        {"capitalMemoirTitle", u"article"_s, u"Әдеби материал"_s, u"Естелік"_s, AuthorMaterialKind::Memoir},
        // A title that speaks only of video is not consulted.
        {"videoTitleAlone", u"article"_s, u"Әдеби материал"_s, u"Видео"_s, AuthorMaterialKind::Article},
        {"essayLabel", u"general"_s, u"Эссе және таным"_s, u""_s, AuthorMaterialKind::Essay},
        {"typeBeforeLabel", u"memoir"_s, u"Видео"_s, u""_s, AuthorMaterialKind::Memoir},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(authorMaterialKinds::of(row.type, row.label, row.title), row.kind);
    }
}

TEST(AuthorProfileResponse, StoriesAreWorksAndMaterialsCountEachIdOnce)
{
    AuthorProfileResponse profile;
    profile.authoredBooks = {AuthorBookItem {.id = u"b1"_s}};
    profile.authoredStories = {item(u"s1"_s, u"Story"_s), item(u"x"_s, u"general"_s, u"Авторлық"_s)};
    profile.articlesAboutAuthor
        = {item(u"x"_s, u"general"_s, u"Туралы"_s), item(u"s2"_s, u"story"_s), item(u"y"_s, u"essay"_s)};
    // "Story" is a story however it is written; a story about the author is nowhere.
    EXPECT_EQ(idsOf(profile.stories()), QStringList {u"s1:Мақала"_s});
    // One book and one story: the authored item of type general is a material, not a work.
    EXPECT_EQ(profile.totalWorksCount(), 2);
    // The identifier x is in both lists, and its authored copy is kept. The story s2 about the
    // author is left out, so y follows directly.
    EXPECT_EQ(idsOf(profile.materials()), (QStringList {u"x:Авторлық"_s, u"y:Мақала"_s}));
}

// The type is matched whatever its case. Were the biography link to fall through to the default
// kind, the article count would be 2, since the research link already counts as an article.
TEST(AuthorProfileResponse, BiographyLinksBelongToNoKind)
{
    AuthorProfileResponse profile;
    profile.webMaterials = {AuthorWebMaterial {.title = u"Уики"_s, .materialType = u"Biography"_s},
        AuthorWebMaterial {.title = u"Портал"_s, .materialType = u"research"_s},
        AuthorWebMaterial {.title = u"Эссе"_s, .materialType = u"essay"_s}};
    EXPECT_EQ(profile.biographyMaterials().size(), 1);
    EXPECT_EQ(profile.webMaterialsOf(AuthorMaterialKind::Article).size(), 1);
    EXPECT_EQ(profile.webMaterialsOf(AuthorMaterialKind::Essay).size(), 1);
}

TEST(AuthorProfileResponse, ReadsCamelOrPascalKeysWithTheirDefaults)
{
    // Empty aliases are dropped and the number 3 becomes text. A section's heading may be under
    // title or Heading, a missing text gives an empty string, and the plain string among the
    // sections is skipped.
    const AuthorProfileResponse profile = AuthorProfileResponse::fromJson(ordered_json::parse(R"({
        "Name":" Абай ","aliases":["Ибраһим","",3],"avatarUrl":"  ","slug":"abai",
        "biographySections":[{"title":" Өмірі "},{"Heading":"Шығармашылығы","Content":" мәтін "},"бос"],
        "AuthoredBooks":[{"id":12,"title":" Қара сөздер ","coverUrl":" https://c.test/1.jpg "}],
        "authoredStories":[{"Id":"s1","viewCount":"15"}],
        "webMaterials":[{"url":"https://w.test"}],
        "relatedAuthors":[{"name":"Шәкәрім"}]})"));
    EXPECT_EQ(profile.name, u"Абай"_s);
    EXPECT_EQ(profile.initials, u"АҚ"_s); // of the canonical name
    EXPECT_EQ(profile.aliases, (QStringList {u"Ибраһим"_s, u"3"_s}));
    EXPECT_FALSE(profile.avatarUrl);
    EXPECT_EQ(profile.subtitle, u"Жазушы"_s);
    ASSERT_EQ(profile.biographySections.size(), 2);
    EXPECT_EQ(profile.biographySections[0], (AuthorBiographySection {u"Өмірі"_s, QString()}));
    EXPECT_EQ(profile.biographySections[1], (AuthorBiographySection {u"Шығармашылығы"_s, u"мәтін"_s}));
    ASSERT_EQ(profile.authoredBooks.size(), 1);
    EXPECT_EQ(profile.authoredBooks[0].id, u"12"_s);
    // A book title keeps its spaces, although the cover address beside it is trimmed.
    EXPECT_EQ(profile.authoredBooks[0].title, u" Қара сөздер "_s);
    EXPECT_EQ(profile.authoredBooks[0].coverUrl, u"https://c.test/1.jpg"_s);
    ASSERT_EQ(profile.authoredStories.size(), 1);
    // Items without a type get a default type and label, and these differ between stories and web
    // links: general here, article below.
    EXPECT_EQ(profile.authoredStories[0].articleType, u"general"_s);
    EXPECT_EQ(profile.authoredStories[0].articleTypeLabel, u"Мақала"_s);
    EXPECT_EQ(profile.authoredStories[0].viewCount, 15);
    ASSERT_EQ(profile.webMaterials.size(), 1);
    EXPECT_EQ(profile.webMaterials[0].materialType, u"article"_s);
    EXPECT_EQ(profile.webMaterials[0].materialTypeLabel, u"Әдеби материал"_s);
    EXPECT_EQ(profile.relatedAuthors.size(), 1);
}

} // namespace
} // namespace author_profile_response_test
