/*
 * Checks the rules by which a server's media record is laid over an item the device already knows,
 * how a status text is turned into a result for each platform, and how ids and titles are
 * normalized for matching. The functions are called directly with small JSON objects, so no client
 * or store is involved. The recurring rule is that an absent field keeps the item's value, while a
 * present one may replace or clear it.
 */
#include "app/services/media/uploaded_media_merge.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace uploaded_media_merge_test {
namespace {

const QString kOrigin = u"https://api.zelmora.kz"_s;

// The baseline each merge starts from. Its YouTube address ends in "old", so a kept value is easy
// to tell from a replaced one, and its thumbnail is left unset.
UploadedMediaItem knownItem()
{
    UploadedMediaItem item;
    item.id = u"m1"_s;
    item.title = u"Абай"_s;
    item.youtubeUrl = u"https://youtube.com/watch?v=old"_s;
    item.articleId = u"a7"_s;
    item.fallbackMediaUrl = u"https://api.zelmora.kz/uploads/media/m1.mp4"_s;
    return item;
}

TEST(UploadedMediaMerge, PlatformAddressesOnTheSitesOwnMediaKeepTheItemsValue)
{
    // An address counts as the site's own when it is relative or on kOrigin and leads to its
    // media; it then says nothing about YouTube and the old link stays. The same path on another
    // host is taken over, so the path alone does not decide.
    const struct {
        const char *name;
        const char *youtubeUrl;
        QString expected;
    } rows[] = {
        {"ownUploadsPath", "https://api.zelmora.kz/uploads/media/x.mp4", u"https://youtube.com/watch?v=old"_s},
        {"ownStream", "/api/video/stream/5", u"https://youtube.com/watch?v=old"_s},
        {"theFallbackItself", "https://api.zelmora.kz/uploads/media/m1.mp4", u"https://youtube.com/watch?v=old"_s},
        {"otherHostSamePath", "https://cdn.example.org/uploads/media/x.mp4",
            u"https://cdn.example.org/uploads/media/x.mp4"_s},
        {"aRealPlatformLink", "https://youtube.com/watch?v=new", u"https://youtube.com/watch?v=new"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const UploadedMediaItem merged = UploadedMediaMerge::mergeServerState(
            knownItem(), {{"id", "m1"}, {"youtubeUrl", row.youtubeUrl}}, kOrigin);
        EXPECT_EQ(merged.youtubeUrl, row.expected);
    }
}

// A blank or null thumbnail counts as absent: the platform copy's cover stands in, else the item keeps its own.
TEST(UploadedMediaMerge, ABlankThumbnailFallsToThePlatformCover)
{
    // A std::string because it goes straight into the JSON objects; the expected side converts it
    // to QString.
    const std::string cover = "https://vod.example/cover.jpg";
    const struct {
        const char *name;
        ordered_json object;
        std::optional<QString> expected;
    } rows[] = {
        {"null", {{"thumbnailUrl", nullptr}, {"vodCoverUrl", cover}}, QString::fromStdString(cover)},
        {"blank", {{"thumbnailUrl", "  "}, {"vodCoverUrl", cover}}, QString::fromStdString(cover)},
        {"own", {{"thumbnailUrl", "https://api.zelmora.kz/uploads/t.jpg"}, {"vodCoverUrl", cover}},
            u"https://api.zelmora.kz/uploads/t.jpg"_s},
        {"neither", {{"thumbnailUrl", nullptr}}, knownItem().thumbnailUrl},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UploadedMediaMerge::mergeServerState(knownItem(), row.object, kOrigin).thumbnailUrl, row.expected);
    }
}

TEST(UploadedMediaMerge, ArticleLinkIsClearedByNullAndKeptWhenAbsent)
{
    // A null clears the link to an empty string, not to an unset value; the next line leaves the
    // field out and the link stays.
    EXPECT_EQ(UploadedMediaMerge::mergeServerState(knownItem(), {{"articleId", nullptr}}, kOrigin).articleId, u""_s);
    EXPECT_EQ(UploadedMediaMerge::mergeServerState(knownItem(), {{"title", " Жаңа "}}, kOrigin).articleId, u"a7"_s);
    // Text is trimmed and the media type also lowered; the category 4.6 rounds to 5.
    const UploadedMediaItem merged = UploadedMediaMerge::mergeServerState(knownItem(),
        {{"title", " Жаңа "}, {"mediaType", " AUDIO "}, {"status", ""}, {"mediaCategoryId", 4.6}}, kOrigin);
    EXPECT_EQ(merged.title, u"Жаңа"_s);
    EXPECT_EQ(merged.mediaType, u"audio"_s);
    EXPECT_EQ(merged.serverStatus, u""_s); // present, even empty
    EXPECT_EQ(merged.mediaCategoryId, 5);
}

TEST(UploadedMediaMerge, ServerStatusDecidesEachPlatformsResult)
{
    using Status = MediaVideoPublishStatus;
    using Platform = MediaVideoPlatform;
    // Starts with YouTube pending and Tencent done, so a row shows both a change and a value that
    // is kept or overturned.
    const QList<MediaVideoPlatformResult> both {
        {Platform::Youtube, Status::Pending, {}}, {Platform::Tencent, Status::Succeeded, {}}};
    // A warning fails the platform its text names: "YouTube quota" leaves Tencent succeeded, while
    // a warning with no text fails both, even the finished one. " TencentSynced " without an
    // address moves a failed Tencent back to pending, as there is nothing to play yet. An address
    // alone adds a succeeded Tencent to an empty list. A failure status with no results to apply
    // it to adds nothing.
    const struct {
        const char *name;
        QList<MediaVideoPlatformResult> results;
        std::optional<QString> error;
        std::optional<QString> status;
        std::optional<QString> tencentUrl;
        QList<MediaVideoPlatformResult> expected;
    } rows[] = {
        {"warningNamingYoutube", both, u"YouTube quota"_s, u"warning"_s, std::nullopt,
            {{Platform::Youtube, Status::Failed, u"YouTube жарияланбады"_s},
                {Platform::Tencent, Status::Succeeded, u"Tencent дайын"_s}}},
        {"warningWithoutText", both, std::nullopt, u" Warning "_s, std::nullopt,
            {{Platform::Youtube, Status::Failed, u"YouTube жарияланбады"_s},
                {Platform::Tencent, Status::Failed, u"Tencent жарияланбады"_s}}},
        {"tencentSyncedWithoutUrl", {{Platform::Tencent, Status::Failed, {}}}, std::nullopt, u" TencentSynced "_s,
            std::nullopt, {{Platform::Tencent, Status::Pending, u"Tencent кезекте"_s}}},
        {"aUrlMeansDone", {}, std::nullopt, u"uploading"_s, u"https://v.qq.com/x"_s,
            {{Platform::Tencent, Status::Succeeded, u"Tencent дайын"_s}}},
        {"nothingToReport", {}, std::nullopt, u"youtubefailed"_s, std::nullopt, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UploadedMediaMerge::resolvePlatformResults(row.results, row.error, row.status, row.tencentUrl, {}),
            row.expected);
    }
}

TEST(UploadedMediaMerge, MediaIdCandidatesAreShortValuesAndGuidsInLowerCase)
{
    const QString guid = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
    QSet<QString> ids;
    // The address is 70 characters long, over the limit of 64, so only the GUID inside it is
    // taken. 65 x's are dropped and 64 y's kept, which fixes the limit as inclusive.
    UploadedMediaMerge::addMediaIdCandidates(ids,
        {u"https://cdn.example.org/media/"_s + guid + u".mp4"_s, QString(65, u'x'), QString(64, u'y'), u"  "_s,
            std::nullopt, u" File-7 "_s});
    EXPECT_EQ(ids, (QSet<QString> {guid.toLower(), QString(64, u'y'), u"file-7"_s}));
    // Lower case with spaces and punctuation removed; letters beyond ASCII and digits stay.
    EXPECT_EQ(UploadedMediaMerge::normalizeTitle(u"Абай: Қара сөз-1!"_s), u"абайқарасөз1"_s);
}

} // namespace
} // namespace uploaded_media_merge_test
