#include "app/models/media/uploaded_media_item.h"
#include "tests/support/qstring_printer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace uploaded_media_item_test {
namespace {

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());

UploadedMediaItem read(const char *text)
{
    return UploadedMediaItem::fromServerJson(ordered_json::parse(text), kNow);
}

TEST(UploadedMediaItem, TheServerFormSplitsTheFallbackFromThePlatformAddresses)
{
    const UploadedMediaItem vodOnly = read(R"({"id":"1","vodPlayUrl":"https://vod.test/a.m3u8"})");
    EXPECT_EQ(vodOnly.fallbackMediaUrl, u"https://vod.test/a.m3u8"_s);
    EXPECT_FALSE(vodOnly.tencentUrl);
    const UploadedMediaItem both
        = read(R"({"id":"2","localUrl":"https://a.test/f.mp4","vodPlayUrl":"https://vod.test/a"})");
    EXPECT_EQ(both.fallbackMediaUrl, u"https://a.test/f.mp4"_s);
    EXPECT_EQ(both.tencentUrl, u"https://vod.test/a"_s);

    const UploadedMediaItem audio
        = read(R"({"mediaType":" Audio ","courseId":"00-0","CourseId":"NULL","course_id":" 42 "})");
    EXPECT_EQ(audio.mediaType, u"audio"_s);
    EXPECT_EQ(audio.title, u"Жаңа аудио"_s);
    EXPECT_EQ(audio.courseId, u"42"_s);
    EXPECT_EQ(audio.uploadedAt, kNow);
    EXPECT_EQ(audio.id, u"1700000000000000"_s);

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
    const UploadedMediaItem failed = read(R"({"errorMessage":"failed"})");
    EXPECT_TRUE(failed.shouldAppearForCountry(u"KZ"_s));
}

} // namespace
} // namespace uploaded_media_item_test
