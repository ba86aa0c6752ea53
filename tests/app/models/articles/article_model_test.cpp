/*
 * Pins the whole path of an article record: read from loosely shaped JSON replies, written back as
 * JSON, and turned into display texts and tokens. Reading accepts several spellings and value
 * types for a field, while writing produces one fixed form that reads back to an equal record.
 * Stored values largely keep their padding; trimming and upper-casing happen in the display and
 * token methods.
 */
#include "app/models/articles/article_format_error.h"
#include "app/models/articles/article_model.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Kept outside the unnamed namespace because article_duplicates_test.cpp declares it and relies on
// this definition to print its own failures.
void PrintTo(const ArticleModel &article, std::ostream *os)
{
    *os << json::compact(article.toJson());
}

namespace {

// Malformed JSON makes the parse itself throw, before the model sees anything, so a reply here has
// to be valid JSON.
ArticleModel articleFrom(const char *reply)
{
    return ArticleModel::fromJson(ordered_json::parse(reply));
}

TEST(ArticleModelReading, ReadsTheRepliesOfTheBackEndInTheirManyForms)
{
    // Unreadable values leave the default: "yes" keeps an article active and "many" keeps the view
    // count at 0, while 12.9 becomes 12 and a featured value of 2 is true. A category with id 0
    // lends its trimmed slug as categoryId, though the list keeps the slug padded; with id "5" the
    // number wins over the slug. The entry 7 is no object and is dropped.
    const struct {
        const char *name;
        const char *reply;
        ArticleModel expected;
    } rows[] = {
        {"numericIdAndPaddedTitle", R"({"Id":7,"Title":" A "})", {.id = u"7"_s, .title = u" A "_s}},
        {"nullThumbnailTakesTheUploadsCover",
            R"({"id":"a","title":"t","thumbnailUrl":"null","coverUrl":"/uploads/c.jpg"})",
            {.id = u"a"_s, .title = u"t"_s, .thumbnailUrl = u"/uploads/c.jpg"_s, .coverImageUrl = u"/uploads/c.jpg"_s}},
        {"pictureOnlyUnderAnUnlistedKey", R"({"id":"a","title":"t","heroImage":"https://cdn.zelmora.kz/h.png"})",
            {.id = u"a"_s,
                .title = u"t"_s,
                .thumbnailUrl = u"https://cdn.zelmora.kz/h.png"_s,
                .coverImageUrl = u"https://cdn.zelmora.kz/h.png"_s}},
        {"pictureOnlyInsideJsonContent",
            R"({"id":"a","title":"t","content":"[{\"type\":\"image\",\"url\":\"/uploads/p.webp\"}]"})",
            {.id = u"a"_s,
                .title = u"t"_s,
                .thumbnailUrl = u"/uploads/p.webp"_s,
                .coverImageUrl = u"/uploads/p.webp"_s,
                .contentJson = uR"([{"type":"image","url":"/uploads/p.webp"}])"_s}},
        {"htmlImageWithCapitalSrcAndExtension", R"({"id":"a","title":"t","body":"<p>x</p><IMG SRC=\"pics/P.JPG\">"})",
            {.id = u"a"_s,
                .title = u"t"_s,
                .thumbnailUrl = u"pics/P.JPG"_s,
                .coverImageUrl = u"pics/P.JPG"_s,
                .contentJson = uR"(<p>x</p><IMG SRC="pics/P.JPG">)"_s}},
        {"thumbnailKeysBeforeImageKeys",
            R"({"id":"a","title":"t","imageUrl":"/i.png","thumbnail_url":"'wwwroot\\uploads\\t.png'"})",
            {.id = u"a"_s, .title = u"t"_s, .thumbnailUrl = u"/uploads/t.png"_s, .coverImageUrl = u"/i.png"_s}},
        {"activeTextZeroIsFalse", R"({"id":"a","title":"t","isActive":"0"})",
            {.id = u"a"_s, .title = u"t"_s, .isActive = false}},
        {"activeTextYesKeepsTheFallback", R"({"id":"a","title":"t","isActive":"yes"})",
            {.id = u"a"_s, .title = u"t"_s}},
        {"featuredNumberTwoAndSpecialText", R"({"id":"a","title":"t","isFeatured":2,"special_article":"TRUE"})",
            {.id = u"a"_s, .title = u"t"_s, .isFeatured = true, .isSpecial = true}},
        {"pinnedAlone", R"({"id":"a","title":"t","pinned":true})", {.id = u"a"_s, .title = u"t"_s, .isFeatured = true}},
        {"viewCountRealIsTruncated", R"({"id":"a","title":"t","viewCount":12.9})",
            {.id = u"a"_s, .title = u"t"_s, .viewCount = 12}},
        {"viewCountPaddedText", R"({"id":"a","title":"t","viewCount":" 15 "})",
            {.id = u"a"_s, .title = u"t"_s, .viewCount = 15}},
        {"viewCountWord", R"({"id":"a","title":"t","viewCount":"many"})", {.id = u"a"_s, .title = u"t"_s}},
        {"categoryWithoutNumberGivesItsSlug",
            R"({"id":"a","title":"t","categories":[{"id":0,"slug":" tarih ","name":"Тарих"},7]})",
            {.id = u"a"_s,
                .title = u"t"_s,
                .categoryId = u"tarih"_s,
                .categoryName = u"Тарих"_s,
                .categories = {{.id = 0, .name = u"Тарих"_s, .slug = u" tarih "_s}}}},
        {"categoryNumberFiveWins", R"({"id":"a","title":"t","categories":[{"id":"5","slug":"tarih","name":"Тарих"}]})",
            {.id = u"a"_s,
                .title = u"t"_s,
                .categoryId = u"5"_s,
                .categoryName = u"Тарих"_s,
                .categories = {{.id = 5, .name = u"Тарих"_s, .slug = u"tarih"_s}}}},
        {"nestedCategoryObjectAndTypeObject",
            R"({"id":"a","title":"t","categoryId":"null","Category":{"Name":"Әңгімелер","ID":3},"type":{"Code":"story"}})",
            {.id = u"a"_s,
                .title = u"t"_s,
                .categoryId = u"3"_s,
                .categoryName = u"Әңгімелер"_s,
                .articleType = u"story"_s}},
        {"emptySummaryStaysAndDescriptionIsIgnored", R"({"id":"a","title":"t","summary":"","description":"d"})",
            {.id = u"a"_s, .title = u"t"_s, .summary = u""_s}},
        {"tagListKeptAsItsJsonText", R"({"id":" a ","title":"t","labels":["alpha","beta"],"content_tags":{"x":1}})",
            {.id = u"a"_s, .title = u"t"_s, .tags = uR"(["alpha","beta"])"_s, .contentTags = uR"({"x":1})"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Whole records are compared, so a field that a row does not name must come out at its
        // default.
        EXPECT_EQ(articleFrom(row.reply), row.expected);
    }
}

TEST(ArticleModelReading, CategoriesThatAreNoListFailTheRecord)
{
    EXPECT_THROW(articleFrom(R"({"id":"a","categories":{"id":1,"name":"Тарих"}})"), ArticleFormatError);
    EXPECT_THROW(articleFrom(R"({"id":"a","Categories":"Тарих"})"), ArticleFormatError);
    // Null counts as no categories. This record has no title either and still reads, so the
    // missing title is not what makes the two records above throw.
    EXPECT_TRUE(articleFrom(R"({"id":"a","categories":null})").categories.isEmpty());
}

// The text is compared exactly, so the order of the keys matters. An unset article field is
// written as null, but the categories key is left out when the list is empty.
TEST(ArticleModelJson, WritesEveryKeyInOrderWithNullsAndCategoriesOnlyWhenPresent)
{
    const ArticleModel bare {.id = u"a1"_s, .title = u"Абай"_s, .publishedAt = u"2025-01-02"_s};
    EXPECT_EQ(json::compact(bare.toJson()),
        R"({"id":"a1","title":"Абай","summary":null,"thumbnailUrl":null,"coverImageUrl":null,"author":null,)"
        R"("contentJson":null,"tags":null,"contentTags":null,"categoryId":null,"categoryName":null,)"
        R"("articleType":null,"isFeatured":false,"isSpecial":false,"isActive":true,"viewCount":0,)"
        R"("publishedAt":"2025-01-02","createdAt":null,"updatedAt":null})");

    const ArticleModel full {.id = u"a2"_s,
        .title = u" Тақырып "_s,
        .summary = u"Қысқаша"_s,
        .thumbnailUrl = u"/uploads/t.jpg"_s,
        .coverImageUrl = u"https://cdn.zelmora.kz/c.png"_s,
        .author = u"Автор"_s,
        .contentJson = uR"({"segments":[]})"_s,
        .tags = uR"(["a","b"])"_s,
        .contentTags = u"[!STORY]"_s,
        .categoryId = u"5"_s,
        .categoryName = u"Тарих"_s,
        .articleType = u"story"_s,
        .isFeatured = true,
        .isSpecial = true,
        .isActive = false,
        .viewCount = 42,
        .publishedAt = u"2025-01-02T10:00:00Z"_s,
        .createdAt = u"2025-01-01"_s,
        .updatedAt = u"not a date"_s,
        .categories = {{.id = 5, .name = u"Тарих"_s, .slug = u"tarih"_s, .icon = u"book"_s, .color = u"#fff"_s},
            {.id = 0, .name = u"Әңгіме"_s}}};
    // Inside a category the unset slug, icon and color are left out instead of written as null,
    // while an id of 0 is kept.
    const std::string written = json::compact(full.toJson());
    EXPECT_TRUE(written.ends_with(R"("categories":[{"id":5,"name":"Тарих","slug":"tarih","icon":"book",)"
                                  R"("color":"#fff"},{"id":0,"name":"Әңгіме"}]})"))
        << written;
    // Covers every field at once. The padded title and the update time "not a date" survive,
    // because dates are stored as text and are not checked on reading.
    EXPECT_EQ(ArticleModel::fromJson(full.toJson()), full);
}

TEST(ArticleModelDisplay, TitlesSummariesAndTokens)
{
    EXPECT_EQ(articleFrom(R"({"Id":7,"Title":" A "})").displayTitle(), u"A"_s);
    EXPECT_EQ((ArticleModel {.id = u"a"_s, .title = u""_s}.displayTitle()), u"Мақала"_s);
    EXPECT_EQ((ArticleModel {.id = u"a"_s, .title = u"[!STORY] Бір күн"_s}.displayTitle()), u"Бір күн"_s);
    // A blank summary gives no value at all, unlike a blank title, which gets a fallback word.
    // Inner runs of spaces shrink to one.
    EXPECT_EQ((ArticleModel {.id = u"a"_s, .title = u"t"_s, .summary = u"   "_s}.displaySummary()), std::nullopt);
    EXPECT_EQ((ArticleModel {.id = u"a"_s, .title = u"t"_s, .summary = u" Қысқа  мәтін "_s}.displaySummary()),
        u"Қысқа мәтін"_s);

    const ArticleModel tagged = articleFrom(R"({"id":"a","title":"t","tags":["alpha","beta"]})");
    // The tags are stored as the text of the JSON list. The tokens appear bare first, then again
    // with the quotation marks of that text.
    EXPECT_EQ(tagged.normalizedTags(), (QStringList {u"ALPHA"_s, u"BETA"_s, u"\"ALPHA\""_s, u"\"BETA\""_s}));
    // Both tag fields are split and upper-cased, and the word they share is listed once. The
    // Kazakh word and the marker become STORY and FACT, with STORY first although the marker
    // stands in the earlier field.
    EXPECT_EQ(
        (ArticleModel {.id = u"a"_s, .title = u"t"_s, .tags = u"тарих; [!ФАКТ]"_s, .contentTags = u"Тарих|ӘҢГІМЕ"_s}
                .normalizedTags()),
        (QStringList {u"ТАРИХ"_s, u"STORY"_s, u"FACT"_s}));
    // The article's own id and name come before the slug and name from the list. The 5 in the list
    // is a repeat and is dropped, and hyphens and spaces become underscores.
    EXPECT_EQ((ArticleModel {.id = u"a"_s,
                  .title = u"t"_s,
                  .categoryId = u"5"_s,
                  .categoryName = u"Тарих"_s,
                  .categories = {{.id = 5, .name = u"Ел тарихы"_s, .slug = u"el-tarihy"_s}}}
                      .normalizedCategories()),
        (QStringList {u"5"_s, u"ТАРИХ"_s, u"EL_TARIHY"_s, u"ЕЛ_ТАРИХЫ"_s}));
    // News is too general to be a type token, so it is dropped both alone and beside another type.
    EXPECT_TRUE((ArticleModel {.id = u"a"_s, .title = u"t"_s, .articleType = u"News"_s}.normalizedTypes().isEmpty()));
    EXPECT_EQ((ArticleModel {.id = u"a"_s, .title = u"t"_s, .articleType = u"news, interview"_s}.normalizedTypes()),
        QStringList {u"INTERVIEW"_s});
}

} // namespace
