/*
 * Pins down how an UploadedMediaItem is read from JSON and how its addresses then decide where it
 * can be played. Text goes through `read` into fromServerJson with a fixed clock, so values that
 * fall back to the present time can be compared exactly. The cached form goes through toJson and
 * fromJson instead, and is checked both as a round trip and with damaged input. The playability
 * tests question items that were read or filled in by hand, by country and without one.
 */
#include "app/models/media/uploaded_media_item.h"
#include "tests/support/qstring_printer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace uploaded_media_item_test {
namespace {

// Passed in as the present time. It also determines the id of an item that has none:
// 1'700'000'000'000 ms times 1000 gives the id 1700000000000000, in microseconds.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());

UploadedMediaItem read(const char *text)
{
    return UploadedMediaItem::fromServerJson(ordered_json::parse(text), kNow);
}

TEST(UploadedMediaItem, TheServerFormSplitsTheFallbackFromThePlatformAddresses)
{
    // A lone vodPlayUrl serves as the fallback and leaves tencentUrl empty. Once localUrl is there
    // too, as in the next item, localUrl takes the fallback and vodPlayUrl moves to tencentUrl.
    const UploadedMediaItem vodOnly = read(R"({"id":"1","vodPlayUrl":"https://vod.test/a.m3u8"})");
    EXPECT_EQ(vodOnly.fallbackMediaUrl, u"https://vod.test/a.m3u8"_s);
    EXPECT_FALSE(vodOnly.tencentUrl);
    const UploadedMediaItem both
        = read(R"({"id":"2","localUrl":"https://a.test/f.mp4","vodPlayUrl":"https://vod.test/a"})");
    EXPECT_EQ(both.fallbackMediaUrl, u"https://a.test/f.mp4"_s);
    EXPECT_EQ(both.tencentUrl, u"https://vod.test/a"_s);

    // The three spellings of the course id are alternatives. "00-0" and "NULL" do not count as
    // ids, so the search goes on to course_id, whose " 42 " is trimmed. The media type is trimmed
    // and lower-cased, and the default title follows from it.
    const UploadedMediaItem audio
        = read(R"({"mediaType":" Audio ","courseId":"00-0","CourseId":"NULL","course_id":" 42 "})");
    EXPECT_EQ(audio.mediaType, u"audio"_s);
    EXPECT_EQ(audio.title, u"Жаңа аудио"_s);
    EXPECT_EQ(audio.courseId, u"42"_s);
    EXPECT_EQ(audio.uploadedAt, kNow);
    EXPECT_EQ(audio.id, u"1700000000000000"_s);

    // Numbers and text are interchangeable here: the id 5 becomes "5" and the category "7" becomes
    // 7. With no badges sent, the trimmed category name becomes the single badge.
    const UploadedMediaItem dated = read(
        R"({"id":5,"createdAt":"2024-05-01T10:00:00Z","mediaCategoryId":"7","mediaCategoryName":" Ән ","status":" "})");
    EXPECT_EQ(dated.id, u"5"_s);
    EXPECT_EQ(dated.uploadedAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc()));
    EXPECT_EQ(dated.mediaCategoryId, 7);
    EXPECT_EQ(dated.platformBadges, QStringList {u"Ән"_s});
    EXPECT_FALSE(dated.hasAnyServerStatus()); // a blank status is none
}

TEST(UploadedMediaItem, PlayabilityDependsOnTheKindAndOnChina)
{
    // An unknown country gives the same answer as KZ in these rows. Only a YouTube address
    // separates China from the others: it is enough elsewhere but not there.
    const struct {
        const char *name;
        const char *json;
        bool kazakhstan;
        bool unknown;
        bool china;
    } rows[] = {{"youtubeOnlyVideo", R"({"youtubeUrl":"https://youtube.test/v"})", true, true, false},
        {"fallbackVideo", R"({"localUrl":"https://a.test/f.mp4"})", true, true, true},
        {"audioWithTencentOnly",
            R"({"mediaType":"audio","localUrl":"https://a.test/f","vodPlayUrl":"https://v.test/x"})", true, true, true},
        {"audioWithPreview", R"({"mediaType":"audio","previewUrl":"https://a.test/p.mp3"})", true, true, true},
        {"nothing", R"({"errorMessage":"failed"})", false, false, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const UploadedMediaItem item = read(row.json);
        EXPECT_EQ(item.isPlayableForCountry(u"KZ"_s), row.kazakhstan);
        EXPECT_EQ(item.isPlayableForCountry(std::nullopt), row.unknown);
        EXPECT_EQ(item.isPlayableForCountry(u"CN"_s), row.china);
    }
    // Appearing and being playable are separate questions. This item has no source, so the
    // "nothing" row above finds it unplayable everywhere, yet it must still be listed with its
    // error.
    const UploadedMediaItem failed = read(R"({"errorMessage":"failed"})");
    EXPECT_TRUE(failed.shouldAppearForCountry(u"KZ"_s));
}

TEST(UploadedMediaItem, TheSiteOwnStreamIsNoPlatformAddressOnlyOnTheSiteHost)
{
    // An address is dropped only when both host and path match: the site's own stream paths go,
    // its /info path stays, and the same stream path on another host stays.
    const struct {
        const char *name;
        const char *youtubeUrl;
        bool kept;
    } rows[] = {{"siteStream", "https://api.zelmora.kz/api/mediafile/9/stream", false},
        {"siteVideoStream", "https://api.zelmora.kz/api/mediafile/9/video/stream/x", false},
        {"siteOtherFile", "https://api.zelmora.kz/api/mediafile/9/info", true},
        {"otherHostStream", "https://cdn.test/api/mediafile/9/stream", true},
        {"youtubePage", "https://youtube.test/watch?v=a", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The JSON library turns a list holding one pair of a string and a value into an object,
        // so this is {"youtubeUrl": ...}. The same object goes through both readers, which must
        // agree; otherwise a dropped address could return from the cache.
        const ordered_json object = {{"youtubeUrl", row.youtubeUrl}};
        EXPECT_EQ(UploadedMediaItem::fromServerJson(object, kNow).youtubeUrl.has_value(), row.kept);
        EXPECT_EQ(UploadedMediaItem::fromJson(object, kNow).youtubeUrl.has_value(), row.kept);
    }
}

TEST(UploadedMediaItem, OnlyAddressesAPlayerMayOpenMakeAnItemPlayable)
{
    // https is accepted for the host used here, while plain http passes only for one numeric host
    // without an explicit port. The same host on port 8080 is refused, as are the file, data and
    // blob schemes.
    const struct {
        const char *name;
        const char *fallback;
        bool playable;
    } rows[] = {{"https", "https://cdn.test/a.mp3", true}, {"regionalTwin", "http://203.0.113.10/a.mp3", true},
        {"twinOtherPort", "http://203.0.113.10:8080/a.mp3", false}, {"plainHttp", "http://cdn.test/a.mp3", false},
        {"file", "file:///etc/passwd", false}, {"data", "data:audio/mpeg;base64,AAAA", false},
        {"blob", "blob:https://cdn.test/1", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The item is filled in directly instead of being read, so the refusal must come from the
        // playability question itself and not from a reader that dropped the address.
        UploadedMediaItem item;
        item.mediaType = u"audio"_s;
        item.fallbackMediaUrl = QString::fromLatin1(row.fallback);
        EXPECT_EQ(item.isPlayableForCountry(u"KZ"_s), row.playable);
        EXPECT_EQ(item.hasAnyPlayableSource(), row.playable);
    }
    // The record keeps what the server gave; only opening it is refused.
    const UploadedMediaItem local = read(R"({"mediaType":"audio","localUrl":"file:///etc/passwd"})");
    EXPECT_EQ(local.fallbackMediaUrl, u"file:///etc/passwd"_s);
    EXPECT_FALSE(local.isPlayableForCountry(u"KZ"_s));
}

TEST(UploadedMediaItem, TheCachedFormRoundTripsAndReadsLeniently)
{
    // Nearly every field gets a value of its own, so that one lost or swapped by toJson or
    // fromJson breaks the equality below. The .123 in the time checks that milliseconds survive.
    const UploadedMediaItem server = read(R"({"id":"m1","mediaType":"audio","title":"Абай","createdAtUtc":
        "2024-05-01T10:00:00.123Z","topic":"Т","introduction":"К","articleId":"a1","articleTitle":"АТ",
        "articleSummary":"АС","articleThumbnailUrl":"/img/a.png","courseId":"c-7","mediaCategoryId":3.6,
        "mediaCategoryName":"Ән","thumbnailUrl":"https://cdn.test/t.jpg","youtubeUrl":"https://youtube.test/v",
        "localUrl":"https://a.test/f.mp3","vodPlayUrl":"https://vod.test/x","previewUrl":"https://a.test/p.mp3",
        "previewKind":"audio","status":"ready","errorMessage":"ескерту"})");
    UploadedMediaItem item = server;
    // The length 6 is needed because the bytes contain a zero; without it the array would end
    // after "PNG".
    item.thumbnailBytes = QByteArray("\x89PNG\0\x01", 6);
    item.platformResults = {{MediaVideoPlatform::Tencent, MediaVideoPublishStatus::InProgress, u"жүріп жатыр"_s},
        {MediaVideoPlatform::Youtube, MediaVideoPublishStatus::Failed, std::nullopt}};
    // The reading clock runs three days ahead of the one used for the original. A reader that
    // ignored the stored time and fell back to the present would therefore give a different
    // uploadedAt.
    const QDateTime later = kNow.addDays(3);
    for (const UploadedMediaItem &original : {server, item}) {
        const UploadedMediaItem back = UploadedMediaItem::fromJson(original.toJson(), later);
        EXPECT_EQ(back, original);
        EXPECT_EQ(back.uploadedAt.toMSecsSinceEpoch(), original.uploadedAt.toMSecsSinceEpoch());
    }
    // Six bytes encode to eight characters without padding. An item without a picture leaves the
    // key out altogether instead of writing null.
    EXPECT_EQ(item.toJson()["thumbnailBytesBase64"], "iVBORwAB");
    EXPECT_FALSE(server.toJson().contains("thumbnailBytesBase64"));

    // Damage costs only the damaged value: bad base64 gives no picture, an unreadable date gives
    // the present time, and the bare 7 among the results is skipped.
    const UploadedMediaItem cached = UploadedMediaItem::fromJson(ordered_json::parse(R"({"id":"x",
        "mediaType":"audio","thumbnailBytesBase64":"@@not base64@@","uploadedAt":"yesterday",
        "platformResults":[{"platform":" tencent ","status":"Failed"},{"platform":"vk","status":"succeeded"},7],
        "platformBadges":["Ән"," ",null,5]})"),
        kNow);
    // Although the type is audio, a missing title gets the video default here, while
    // fromServerJson chooses the audio title.
    EXPECT_EQ(cached.title, u"Жаңа видео"_s);
    EXPECT_FALSE(cached.thumbnailBytes);
    // Base64 that decodes to no bytes is no picture, so the stored item reads back as itself.
    EXPECT_FALSE(UploadedMediaItem::fromJson(ordered_json::parse(R"({"id":"x","thumbnailBytesBase64":"i"})"), kNow)
                     .thumbnailBytes);
    EXPECT_EQ(cached.uploadedAt, kNow);
    // The platform " tencent " is trimmed and recognised, but the capitalised "Failed" reads as
    // Pending. The unlisted platform "vk" becomes Youtube and keeps its succeeded status.
    const QList<MediaVideoPlatformResult> results {
        {MediaVideoPlatform::Tencent, MediaVideoPublishStatus::Pending, std::nullopt},
        {MediaVideoPlatform::Youtube, MediaVideoPublishStatus::Succeeded, std::nullopt}};
    EXPECT_EQ(cached.platformResults, results);
    EXPECT_EQ(cached.platformBadges, (QStringList {u"Ән"_s, u"5"_s}));
    EXPECT_EQ(UploadedMediaItem::fromJson(ordered_json::parse(R"({"title":""})"), kNow).title, QString());

    // Leniency covers the elements of a list, not the list itself: text or an object where an
    // array belongs throws.
    EXPECT_ANY_THROW(UploadedMediaItem::fromJson(ordered_json::parse(R"({"platformBadges":"Ән"})"), kNow));
    EXPECT_ANY_THROW(UploadedMediaItem::fromJson(ordered_json::parse(R"({"platformResults":{}})"), kNow));
}

TEST(UploadedMediaItem, CopyWithReplacesOnlyWhatIsGivenAndKeepsTheIdentity)
{
    UploadedMediaItem item = read(R"({"id":"m1","title":"Ескі","mediaCategoryName":"Ән","status":"queued"})");
    item.thumbnailBytes = QByteArray("jpg");
    UploadedMediaItemChanges changes;
    changes.title = u"Жаңа"_s;
    changes.serverStatus = u"ready"_s;
    changes.mediaCategoryId = 4;
    changes.platformResults = QList<MediaVideoPlatformResult> {{}};
    const UploadedMediaItem copy = item.copyWith(changes);
    // Starting from the original and setting the four changed fields by hand makes the comparison
    // cover the untouched ones too, such as the id, the thumbnail bytes and the badges.
    UploadedMediaItem expected = item;
    expected.title = u"Жаңа"_s;
    expected.serverStatus = u"ready"_s;
    expected.mediaCategoryId = 4;
    expected.platformResults = {{}};
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(item.copyWith({}), item);
}

} // namespace
} // namespace uploaded_media_item_test
