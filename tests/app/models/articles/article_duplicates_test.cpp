/*
 * Pins how two records of one article merge into one, and how an article's picture fields expand
 * into the addresses to try. The fixture installs a fixed primary base address, because the
 * picture addresses are built on that shared setting, and puts the earlier settings back
 * afterwards. The merge tests pass small records to one static function and, where position should
 * not matter, pass them again swapped. The picture tests compare whole lists, so the order of the
 * addresses is part of what they check.
 */
#include "app/config/api_settings.h"
#include "app/models/articles/article_model.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ArticleModel, outside the unnamed one below. The body is in article_model_test.cpp, and both
// sources must be linked into one program.
void PrintTo(const ArticleModel &article, std::ostream *os);

namespace {

const QString kBase = u"https://api.zelmora.test"_s;

// Candidates are built on the installed primary base: the tests install their own and put the previous one back.
class ArticlePictures : public testing::Test {
protected:
    // The initialiser saves the settings in force before the body replaces them. Reading them
    // after the install would save the test's own settings, and the destructor would then leave
    // those behind.
    ArticlePictures()
        : m_previous(ApiSettings::current())
    {
        ApiSettings settings;
        settings.primaryBaseUrl = kBase;
        ApiSettings::install(settings);
    }
    // A destructor runs after a failed assertion too, so a failing test does not pass its base
    // address on to later tests.
    ~ArticlePictures() override { ApiSettings::install(m_previous); }

private:
    ApiSettings m_previous;
};

using ArticleDuplicates = ArticlePictures;

// Identifiers match after trimming, so the padded one names the same article. The full record wins
// because it has content, and its two missing picture fields are both filled from the entry's
// thumbnail. Running both orders shows that position plays no part.
TEST_F(ArticleDuplicates, AFullRecordWithoutPicturesTakesTheListEntrysThumbnail)
{
    const ArticleModel entry {.id = u"a"_s, .title = u"Тақырып"_s, .thumbnailUrl = u"/uploads/a.jpg"_s};
    const ArticleModel full {.id = u" a "_s,
        .title = u" Тақырып "_s,
        .summary = u" Қысқаша "_s,
        .contentJson = uR"({"segments":[{"type":"text","text":"Мәтін"}]})"_s,
        .viewCount = 25};
    for (const auto &[first, second] : {std::pair {entry, full}, std::pair {full, entry}}) {
        const ArticleModel merged = ArticleModel::mergeDuplicates(first, second);
        EXPECT_EQ(merged.id, u" a "_s); // the winner's identifier as stored
        EXPECT_EQ(merged.title, u"Тақырып"_s);
        EXPECT_EQ(merged.summary, u"Қысқаша"_s);
        EXPECT_EQ(merged.contentJson, full.contentJson);
        EXPECT_EQ(merged.thumbnailUrl, u"/uploads/a.jpg"_s);
        EXPECT_EQ(merged.coverImageUrl, u"/uploads/a.jpg"_s);
        EXPECT_EQ(merged.viewCount, 25);
    }
}

// Nothing is combined here: one input comes back whole, which comparing complete records proves. A
// blank identifier loses even when its record has content, as in firstBlank. When both are blank
// the second is returned, although here the first is the richer one.
TEST_F(ArticleDuplicates, RecordsOfOtherArticlesOrWithoutIdentifierComeBackUnchanged)
{
    const ArticleModel rich {.id = u"a"_s, .title = u"A"_s, .contentJson = u"Мәтін"_s};
    const ArticleModel poor {.id = u"b"_s, .title = u"B"_s};
    const ArticleModel blank {.id = u" "_s, .title = u"X"_s, .contentJson = u"Мәтін"_s};
    const ArticleModel otherBlank {.id = {}, .title = u"Y"_s};
    const struct {
        const char *name;
        ArticleModel a;
        ArticleModel b;
        ArticleModel expected;
    } rows[] = {
        {"differentIdsTheBetterOne", poor, rich, rich},
        {"differentIdsTheBetterOneFirst", rich, poor, rich},
        {"firstBlank", blank, poor, poor},
        {"secondBlank", poor, blank, poor},
        {"bothBlankTheSecond", blank, otherBlank, otherBlank},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ArticleModel::mergeDuplicates(row.a, row.b), row.expected);
    }
}

// The rules run in this order: later readable update time, content, picture, richness score, later
// date, first argument. Several rows give the loser an advantage under a later rule: older has
// content and a picture, yet loses to a bare record updated a month later. Without that handicap a
// row no longer proves the order.
TEST_F(ArticleDuplicates, PriorityRulesDecideInTheirOrder)
{
    const ArticleModel older {.id = u"a"_s,
        .title = u"Old"_s,
        .thumbnailUrl = u"/uploads/old.jpg"_s,
        .contentJson = u"Мәтін"_s,
        .updatedAt = u"2025-01-01T00:00:00Z"_s};
    const ArticleModel newerBare {.id = u"a"_s, .title = u"New"_s, .updatedAt = u"2025-02-01T05:00:00+05:00"_s};
    const ArticleModel withContent {.id = u"a"_s, .title = u"Content"_s, .contentJson = u"Мәтін"_s};
    const ArticleModel withPicture {.id = u"a"_s, .title = u"Picture"_s, .thumbnailUrl = u"images/p.png"_s};
    const ArticleModel richer {.id = u"a"_s,
        .title = u"Rich"_s,
        .summary = u"S"_s,
        .author = u"Абай"_s,
        .tags = u"тарих"_s,
        .categories = {ArticleCategorySlimModel {.id = 1, .name = u"Тарих"_s, .slug = u"history"_s}}};
    const ArticleModel bare {.id = u"a"_s, .title = u"Bare"_s};
    const ArticleModel early {.id = u"a"_s, .title = u"Early"_s, .summary = u"S"_s, .createdAt = u"2025-01-01"_s};
    const ArticleModel late {.id = u"a"_s, .title = u"Late"_s, .summary = u"S"_s, .createdAt = u"2025-03-01"_s};
    // This text is not a date, so it cannot count as an explicit update, and content decides
    // against this record.
    const ArticleModel unparsable {.id = u"a"_s, .title = u"Unparsable"_s, .updatedAt = u"вчера"_s};
    const ArticleModel sameTimeFirst {.id = u"a"_s, .title = u"First"_s, .updatedAt = u"2025-01-01T00:00:00Z"_s};
    // 05:00 at +05:00 is 00:00 UTC, the same instant as sameTimeFirst. Comparing the texts instead
    // of the instants would break the tie.
    const ArticleModel sameTimeSecond {.id = u"a"_s, .title = u"Second"_s, .updatedAt = u"2025-01-01T05:00:00+05:00"_s};
    const struct {
        const char *name;
        ArticleModel a;
        ArticleModel b;
        QString winnerTitle;
    } rows[] = {
        {"laterExplicitUpdateBeatsContent", older, newerBare, u"New"_s},
        {"contentBeatsPictures", withPicture, withContent, u"Content"_s},
        {"unparsableUpdateIsPassedOver", unparsable, withContent, u"Content"_s},
        {"picturesBeatRichness", richer, withPicture, u"Picture"_s},
        {"richerWins", bare, richer, u"Rich"_s},
        {"laterDateWinsAnEqualScore", early, late, u"Late"_s},
        {"aTieKeepsTheFirst", sameTimeFirst, sameTimeSecond, u"First"_s},
        {"aTieKeepsTheFirstEitherWay", sameTimeSecond, sameTimeFirst, u"Second"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ArticleModel::mergeDuplicates(row.a, row.b).title, row.winnerTitle);
        // A tie goes to whichever record is passed first, so swapping would return the other
        // title. The table lists that pair in both orders instead.
        if (row.winnerTitle != u"First"_s && row.winnerTitle != u"Second"_s) {
            EXPECT_EQ(ArticleModel::mergeDuplicates(row.b, row.a).title, row.winnerTitle);
        }
    }
    // A tie of identical records is the first merged with the second: the first's stored values, trimmed.
    const ArticleModel padded {.id = u"a"_s, .title = u" T "_s, .updatedAt = u"2025-01-01T00:00:00Z"_s};
    EXPECT_EQ(ArticleModel::mergeDuplicates(padded, padded),
        (ArticleModel {.id = u"a"_s, .title = u"T"_s, .updatedAt = u"2025-01-01T00:00:00Z"_s}));
}

// The merged record is active only if both are, and featured or special if either is. The view
// count is the larger of 10 and 25, not the sum of 35, and the categories come from the record
// that has some.
TEST_F(ArticleDuplicates, FlagsCountsAndListsCombineFieldByField)
{
    const ArticleModel active {.id = u"a"_s, .title = u"A"_s, .isFeatured = true, .isActive = true, .viewCount = 10};
    const ArticleModel inactive {.id = u"a"_s,
        .title = u"A"_s,
        .isSpecial = true,
        .isActive = false,
        .viewCount = 25,
        .categories = {ArticleCategorySlimModel {.id = 1, .name = u"Тарих"_s}}};
    for (const auto &[first, second] : {std::pair {active, inactive}, std::pair {inactive, active}}) {
        const ArticleModel merged = ArticleModel::mergeDuplicates(first, second);
        EXPECT_FALSE(merged.isActive);
        EXPECT_TRUE(merged.isFeatured);
        EXPECT_TRUE(merged.isSpecial);
        EXPECT_EQ(merged.viewCount, 25);
        EXPECT_EQ(merged.categories, inactive.categories);
    }
}

TEST_F(ArticleDuplicates, AnEmptyUpdateTimeDatesTheRecordAtTheEpoch)
{
    // Equal richness, so the fallback date decides: the empty updatedAt is used, not the valid publishedAt.
    const ArticleModel emptyUpdate {.id = u"a"_s,
        .title = u"Empty"_s,
        .summary = u"S"_s,
        .publishedAt = u"2025-01-01T00:00:00Z"_s,
        .updatedAt = u""_s};
    const ArticleModel atEpoch {.id = u"a"_s, .title = u"Epoch"_s, .publishedAt = u"1970-01-01T00:00:00Z"_s};
    const ArticleModel afterEpoch {.id = u"a"_s, .title = u"After"_s, .publishedAt = u"1970-01-01T00:00:01Z"_s};
    // The first argument wins in both orders, which means a tie: the empty time equals the epoch
    // exactly. If the published date of 2025 were used, Empty would win all three comparisons, but
    // a record one second past the epoch beats it.
    EXPECT_EQ(ArticleModel::mergeDuplicates(emptyUpdate, atEpoch).title, u"Empty"_s);
    EXPECT_EQ(ArticleModel::mergeDuplicates(atEpoch, emptyUpdate).title, u"Epoch"_s);
    EXPECT_EQ(ArticleModel::mergeDuplicates(emptyUpdate, afterEpoch).title, u"After"_s);
}

// A path under uploads gives four addresses on the primary base. An address on another host is
// tried as given, then its path is tried on the primary base without the foreign host and port.
// Assets and data URLs stay single candidates, with a rooted asset losing its leading slash, and
// the word null gives none.
TEST_F(ArticlePictures, OnePathGivesItsAddressesInOrder)
{
    // A file name that is a UUID gains a third address, the media stream, in which the UUID stands
    // without its extension.
    const QString uuid = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
    const struct {
        const char *name;
        QString path;
        QStringList expected;
    } rows[] = {
        {"uploadPath", u"/uploads/articles/a.jpg"_s,
            {kBase + u"/uploads/articles/a.jpg"_s, kBase + u"/api/uploads/articles/a.jpg"_s,
                kBase + u"/api/Uploads/articles/a.jpg"_s, kBase + u"/api/Uploads/image/articles/a.jpg"_s}},
        {"relativePath", u"images/x.png"_s, {kBase + u"/images/x.png"_s, kBase + u"/uploads/images/x.png"_s}},
        {"uploadOnAnotherHost", u"https://cdn.other.kz/uploads/a.jpg"_s,
            {u"https://cdn.other.kz/uploads/a.jpg"_s, kBase + u"/uploads/a.jpg"_s, kBase + u"/api/uploads/a.jpg"_s,
                kBase + u"/api/Uploads/a.jpg"_s, kBase + u"/api/Uploads/image/a.jpg"_s}},
        {"otherHostOutsideUploads", u"https://cdn.other.kz:8443/p/a.jpg"_s,
            {u"https://cdn.other.kz:8443/p/a.jpg"_s, kBase + u"/p/a.jpg"_s}},
        {"mediaIdentifierFileName", uuid + u".png"_s,
            {kBase + u"/"_s + uuid + u".png"_s, kBase + u"/uploads/"_s + uuid + u".png"_s,
                kBase + u"/api/MediaFile/"_s + uuid + u"/stream"_s}},
        {"shippedAsset", u"assets/offline/images/articles/a1.png"_s, {u"assets/offline/images/articles/a1.png"_s}},
        {"rootedAsset", u"/assets/a.png"_s, {u"assets/a.png"_s}},
        {"dataUrl", u"data:image/png;base64,iVBORw0KGgo="_s, {u"data:image/png;base64,iVBORw0KGgo="_s}},
        {"protocolRelative", u"//cdn.other.kz/p.png"_s, {u"https://cdn.other.kz/p.png"_s}},
        {"placeholderWord", u"null"_s, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ArticleModel article {.id = u"a1"_s, .title = u"t"_s, .thumbnailUrl = row.path};
        EXPECT_EQ(article.getThumbnailUrlCandidates(), row.expected);
    }
}

// The relative thumbnail and the absolute cover resolve to the same address, which is listed once.
// That picture's two addresses and the four of the content image make six in both lists, with the
// content image last.
TEST_F(ArticlePictures, ListsJoinTheFieldsAndNameEachAddressOnce)
{
    const ArticleModel both {.id = u"a1"_s,
        .title = u"t"_s,
        .thumbnailUrl = u"images/x.png"_s,
        .coverImageUrl = kBase + u"/images/x.png"_s,
        .contentJson = uR"([{"type":"image","url":"/uploads/c.jpg"}])"_s};
    const QStringList contentImage = {kBase + u"/uploads/c.jpg"_s, kBase + u"/api/uploads/c.jpg"_s,
        kBase + u"/api/Uploads/c.jpg"_s, kBase + u"/api/Uploads/image/c.jpg"_s};
    EXPECT_EQ(both.getThumbnailUrlCandidates(),
        QStringList({kBase + u"/images/x.png"_s, kBase + u"/uploads/images/x.png"_s}) + contentImage);
    EXPECT_EQ(both.getCoverUrlCandidates(),
        QStringList({kBase + u"/images/x.png"_s, kBase + u"/uploads/images/x.png"_s}) + contentImage);
    EXPECT_EQ(both.getValidThumbnailUrl(), kBase + u"/images/x.png"_s);

    const ArticleModel contentOnly {.id = u"a1"_s, .title = u"t"_s, .contentJson = both.contentJson};
    EXPECT_EQ(contentOnly.getValidThumbnailUrl(), kBase + u"/uploads/c.jpg"_s);
    EXPECT_EQ((ArticleModel {.id = u"a1"_s, .title = u"t"_s}).getValidThumbnailUrl(), QString());

    EXPECT_EQ((ArticleModel {.id = u" a1 "_s, .title = u"t"_s}).bundledImageCandidates(),
        QStringList({u"assets/offline/images/articles/a1.jpg"_s, u"assets/offline/images/articles/a1.jpeg"_s,
            u"assets/offline/images/articles/a1.png"_s, u"assets/offline/images/articles/a1.webp"_s}));
    // The identifier becomes part of a file path, so an empty one or one holding a slash yields no
    // candidates.
    for (const QString &id : {u""_s, u"../../secret"_s, u"a/b"_s})
        EXPECT_TRUE((ArticleModel {.id = id, .title = u"t"_s}).bundledImageCandidates().isEmpty()) << id.toStdString();
}

} // namespace
