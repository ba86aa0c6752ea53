/*
 * Checks the path of media from its source to the hub's screen. MediaHubCatalog turns courses and
 * uploads into catalogue entries with texts, badges and a category key; MediaHubLayout groups such
 * entries into chips and sections for a tab; MediaUploadRegistration makes a new upload out of a
 * dialog result. The category key, built from media type and category id, is what ties entries to
 * configured categories. Times come from a fixed moment or a fake clock, so ages and generated
 * identifiers are the same on each run.
 */
#include "app/controllers/media/media_hub_catalog.h"
#include "app/controllers/media/media_hub_layout.h"
#include "app/controllers/media/media_upload_registration.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace media_hub_catalog_test {
namespace {

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(FakeClock::kDefaultStartUtcMs, Qt::UTC);

MediaCategoryOption category(int id, const QString &name, const QString &type = u"video"_s, int sortOrder = 0,
    const QString &slug = {})
{
    MediaCategoryOption option;
    option.id = id;
    option.name = name;
    option.mediaType = type;
    option.sortOrder = sortOrder;
    option.slug = slug;
    return option;
}

// The title begins with "Кітапбаян", which the book summary filter below depends on: a test that
// wants an ordinary upload has to replace it. The age is ten minutes before kNow.
UploadedMediaItem upload(const QString &id, const QString &type = u"video"_s)
{
    UploadedMediaItem item;
    item.id = id;
    item.mediaType = type;
    item.title = u"Кітапбаян "_s + id;
    item.uploadedAt = kNow.addSecs(-600);
    item.youtubeUrl = u"https://www.youtube.com/watch?v="_s + id;
    item.previewUrl = u"https://api.zelmora.kz/uploads/media/"_s + id + u".mp3"_s;
    return item;
}

QStringList idsOf(const QList<MediaCatalogEntry> &entries)
{
    QStringList ids;
    for (const MediaCatalogEntry &entry : entries)
        ids.append(entry.id);
    return ids;
}

TEST(MediaHubCatalogTest, TextsAreShortenedAgedAndCounted)
{
    EXPECT_EQ(MediaHubCatalog::shortenText(u"  a\nb "_s), u"a b"_s);
    EXPECT_EQ(MediaHubCatalog::shortenText(u" \n "_s), std::nullopt);
    // The limit of 110 includes the ellipsis, which leaves 109 characters of the text.
    const std::optional<QString> cut = MediaHubCatalog::shortenText(QString(130, u'x'));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 110);
    EXPECT_TRUE(cut->startsWith(QString(109, u'x')) && cut->endsWith(u"…"_s));
    // The cut keeps no blank before the ellipsis.
    EXPECT_EQ(MediaHubCatalog::shortenText(u"abcd efgh"_s, 6), u"abcd…"_s);

    // Ages are rounded down to the largest whole unit: 25 hours are one day, and 2 hours 59
    // minutes are still 2 hours. Less than a minute reads as now, and so does a time in the
    // future, as the row with -3600 shows.
    const struct {
        qint64 secondsAgo;
        QString age;
    } ages[] = {{25 * 3600, u"1 day ago"_s}, {3 * 86400 + 5, u"3 days ago"_s}, {59, u"Just now"_s},
        {-3600, u"Just now"_s}, {2 * 3600 + 59 * 60, u"2 hours ago"_s}, {3600, u"1 hour ago"_s}, {60, u"1 min ago"_s},
        {45 * 60, u"45 min ago"_s}};
    for (const auto &row : ages)
        EXPECT_EQ(MediaHubCatalog::formatRelativeAge(kNow.addSecs(-row.secondsAgo), kNow), row.age) << row.secondsAgo;
    EXPECT_EQ(MediaHubCatalog::formatRelativeAge(std::nullopt, kNow), std::nullopt);

    // The unit is chosen before rounding, so 999999 stays in thousands and reads 1000K, while one
    // more gives 1.0M. Small multiples keep one decimal, as in 1.5K, and larger ones such as 15K
    // have none.
    const struct {
        qint64 count;
        QString text;
    } counts[] = {{999, u"999"_s}, {1500, u"1.5K"_s}, {15000, u"15K"_s}, {999999, u"1000K"_s}, {1000000, u"1.0M"_s},
        {25000000, u"25M"_s}};
    for (const auto &row : counts)
        EXPECT_EQ(MediaHubCatalog::formatCompactCount(row.count), row.text) << row.count;
}

TEST(MediaHubCatalogTest, CourseEntryDescribesTheCourse)
{
    Course quiet;
    quiet.courseId = u"c1"_s;
    quiet.title = u"Абай"_s;
    quiet.description = u"  бірінші\n   екінші  "_s;
    const MediaCatalogEntry entry = MediaHubCatalog::courseEntry(quiet, {}, kNow);
    // The prefix keeps a course apart from an upload with the same source identifier, which gets
    // "upload_".
    EXPECT_EQ(entry.id, u"course_c1"_s);
    EXPECT_EQ(entry.description, u"бірінші екінші"_s);
    // Without a teacher, students or a date there is nothing to join, so a fixed name fills the
    // line.
    EXPECT_EQ(entry.metaLine, u"Zelmora Video"_s);
    EXPECT_EQ(entry.categoryLabel, u"Видео"_s);
    // No categories are configured here, so the key comes from the label itself, in lower case.
    EXPECT_EQ(entry.categoryKey, u"видео"_s);
    EXPECT_EQ(entry.actionLabel, u"Көру"_s);

    Course busy = quiet;
    busy.instructorName = u" Әлия "_s;
    busy.studentCount = 1500;
    busy.createdAt = kNow.addSecs(-25 * 3600);
    busy.lessonCount = 4;
    busy.description = QString(130, u'y');
    const MediaCatalogEntry full = MediaHubCatalog::courseEntry(busy, {}, kNow);
    // The parts are the trimmed teacher's name, the student count shown as views, and the age of
    // 25 hours rounded down to a day.
    EXPECT_EQ(full.metaLine, u"Әлия • 1.5K views • 1 day ago"_s);
    EXPECT_EQ(full.badges, QStringList {u"4 бөлім"_s});
    EXPECT_EQ(full.description->size(), 110);
}

TEST(MediaHubCatalogTest, UploadStatusAndPlatformBadgesFollowTheViewer)
{
    UploadedMediaItem item = upload(u"u1"_s);
    // One failure beside a platform still at work reads as partly ready. Further down, a failure
    // beside a success reads as an error, and a lone pending platform as being published.
    item.platformResults = {{MediaVideoPlatform::Youtube, MediaVideoPublishStatus::Failed, {}},
        {MediaVideoPlatform::Tencent, MediaVideoPublishStatus::InProgress, {}}};
    item.mediaCategoryName = u"Тарих"_s;
    // Only "Қысқа" tells the viewer something new: "тарих" repeats the category apart from its
    // case, and the other two merely name a new video or a video.
    item.platformBadges = {u"тарих"_s, u"Жаңа видео"_s, u"видео"_s, u"Қысқа"_s};

    const MediaCatalogEntry admin = MediaHubCatalog::uploadEntry(item, {}, u"KZ"_s, true, kNow);
    // The upload has no introduction, so its status stands in as the description.
    EXPECT_EQ(admin.description, u"Статус: жартылай дайын"_s);
    EXPECT_TRUE(admin.metaLine.startsWith(u"Статус: жартылай дайын • Zelmora Studio • "_s)) << admin.metaLine.toStdString();
    EXPECT_EQ(admin.badges, (QStringList {u"Қысқа"_s, u"YouTube: қате"_s, u"Tencent: жариялануда"_s}));
    // The flag is false here, which hides the platform badges and leaves the upload's own.
    const MediaCatalogEntry editor = MediaHubCatalog::uploadEntry(item, {}, u"KZ"_s, false, kNow);
    EXPECT_EQ(editor.badges, QStringList {u"Қысқа"_s});

    item.platformResults = {{MediaVideoPlatform::Youtube, MediaVideoPublishStatus::Pending, {}}};
    EXPECT_EQ(MediaHubCatalog::uploadedStatusSummary(item), u"Статус: жарияланып жатыр"_s);
    item.platformResults = {{MediaVideoPlatform::Youtube, MediaVideoPublishStatus::Failed, {}},
        {MediaVideoPlatform::Tencent, MediaVideoPublishStatus::Succeeded, {}}};
    EXPECT_EQ(MediaHubCatalog::uploadedStatusSummary(item), u"Статус: қате бар"_s);

    // An upload's own description is cut only past 120 characters.
    item.introduction = QString(120, u'z');
    EXPECT_EQ(MediaHubCatalog::uploadEntry(item, {}, u"KZ"_s, true, kNow).description, QString(120, u'z'));
    item.introduction = QString(121, u'z');
    EXPECT_EQ(MediaHubCatalog::uploadEntry(item, {}, u"KZ"_s, true, kNow).description->size(), 120);
}

TEST(MediaHubCatalogTest, EntriesFallIntoConfiguredCategories)
{
    const QList<MediaCategoryOption> categories {category(1, u"Әдебиет"_s, u"video"_s, 0, u"adebiet"_s),
        category(2, u"Жалпы"_s, u"video"_s, 9), category(3, u"Ертегі"_s, u"audio"_s)};
    UploadedMediaItem item = upload(u"u1"_s);
    // The name matches no category, so the entry falls to the general one, "Жалпы", although that
    // has the highest sort order.
    item.mediaCategoryName = u"Белгісіз"_s;
    MediaCatalogEntry entry = MediaHubCatalog::uploadEntry(item, categories, u"KZ"_s, false, kNow);
    EXPECT_EQ(entry.categoryKey, u"media_category_video_2"_s);
    EXPECT_EQ(entry.categoryLabel, u"Жалпы"_s);

    // Matches the slug of the first category once trimmed and put in lower case; its name is
    // spelled differently.
    item.mediaCategoryName = u" ADEBIET "_s;
    EXPECT_EQ(MediaHubCatalog::uploadEntry(item, categories, u"KZ"_s, false, kNow).categoryKey,
        u"media_category_video_1"_s);
    // The name still points to category 1, so this shows that an identifier wins over a name.
    item.mediaCategoryId = 2;
    EXPECT_EQ(MediaHubCatalog::uploadEntry(item, categories, u"KZ"_s, false, kNow).categoryKey,
        u"media_category_video_2"_s);

    // Without a "general" category the lowest sort order takes the rest.
    EXPECT_EQ(MediaHubCatalog::defaultConfiguredCategory(
                  {category(5, u"Б"_s, u"video"_s, 3), category(6, u"А"_s, u"video"_s, 1)}, u"video"_s)
                  ->id,
        6);
    // Blanks and hyphens in a row shrink to one hyphen, the exclamation mark goes, and the Kazakh
    // letters stay.
    EXPECT_EQ(MediaHubCatalog::normalizeCategoryKey(u"  Қазақ -- Әдебиеті! 2 "_s), u"қазақ-әдебиеті-2"_s);
}

TEST(MediaHubCatalogTest, RecommendedEntriesLeadAndOnlyBookSummariesStay)
{
    MediaCatalogEntry old;
    old.id = u"upload_a"_s;
    old.sourceId = u"a"_s;
    old.sortDate = kNow.addDays(-300);
    MediaCatalogEntry fresh = old;
    fresh.id = u"upload_b"_s;
    fresh.sourceId = u"b"_s;
    fresh.sortDate = kNow;
    QList<MediaCatalogEntry> entries {fresh, old};
    // The recommendations name source identifiers, so "a" stands for upload_a. It is 300 days
    // older and only third in the list, yet it still moves ahead of the entry that is not
    // recommended.
    MediaHubCatalog::sortEntries(entries, {u"x"_s, u"y"_s, u"a"_s});
    EXPECT_EQ(idsOf(entries), (QStringList {u"upload_a"_s, u"upload_b"_s}));

    UploadedMediaItem summary = upload(u"s1"_s);
    UploadedMediaItem other = upload(u"o1"_s);
    other.title = u"Жаңалықтар"_s;
    other.uploadedAt = kNow;
    QList<MediaCatalogEntry> both {MediaHubCatalog::uploadEntry(other, {}, u"KZ"_s, false, kNow),
        MediaHubCatalog::uploadEntry(summary, {}, u"KZ"_s, false, kNow)};
    // The other upload is newer, but its title no longer marks it as a book summary, so only s1
    // stays.
    EXPECT_EQ(idsOf(MediaHubCatalog::filterBookSummaries(both, {}, {summary, other})), QStringList {u"upload_s1"_s});
}

MediaCatalogEntry entry(const QString &id, const QString &type, const QString &key, const QString &label)
{
    MediaCatalogEntry made;
    made.id = id;
    made.sourceId = id;
    made.mediaType = type;
    made.categoryKey = key;
    made.categoryLabel = label;
    return made;
}

TEST(MediaHubLayoutTest, ChipsSectionsAndSelection)
{
    const QList<MediaCategoryOption> categories {category(1, u"Әдебиет"_s), category(2, u"Ертегі"_s, u"audio"_s)};
    const QList<MediaCatalogEntry> uploads {entry(u"upload_v"_s, u"video"_s, u"media_category_video_1"_s, u"Әдебиет"_s),
        entry(u"upload_a"_s, u"audio"_s, u"media_category_audio_2"_s, u"Ертегі"_s),
        entry(u"upload_loose"_s, u"video"_s, u"басқа"_s, u"Басқа"_s), entry({}, u"video"_s, u"x"_s, u"X"_s)};
    const QList<MediaCatalogEntry> courses {entry(u"course_c"_s, u"video"_s, u"media_category_video_1"_s, u"Әдебиет"_s)};

    // The selection "stale" belongs to no chip, so the view falls back to all categories instead
    // of showing nothing.
    MediaHubView all = MediaHubLayout::compose(courses, uploads, categories, MediaPrimaryTab::All, u"stale"_s);
    // Three uploads and one course: the upload with an empty identifier is left out of the count.
    EXPECT_EQ(all.totalCount, 4);
    EXPECT_EQ(all.shownEntries.size(), 4);
    EXPECT_EQ(all.effectiveSelection, MediaHubLayout::kAllCategories);
    ASSERT_EQ(all.chips.size(), 3);
    EXPECT_EQ(all.chips[0].label, u"Барлық категория"_s);
    // Audio categories sort before video ones on the all tab.
    EXPECT_EQ(all.chips[1].key, u"media_category_audio_2"_s);
    // One upload and one course share this category; chips count both kinds together.
    EXPECT_EQ(all.chips[2].count, 2);
    // The upload matching no configured category counts but has no section.
    QStringList keys;
    for (const MediaCatalogSection &section : all.uploadSections)
        keys.append(section.key);
    EXPECT_EQ(keys, (QStringList {u"media_category_audio_2"_s, u"media_category_video_1"_s}));

    // The chosen category holds video and has no chip on the audio tab, so the selection falls
    // back here as well. The one course is a video and disappears with it.
    MediaHubView audio
        = MediaHubLayout::compose(courses, uploads, categories, MediaPrimaryTab::Audio, u"media_category_video_1"_s);
    EXPECT_EQ(audio.effectiveSelection, MediaHubLayout::kAllCategories);
    EXPECT_TRUE(audio.courseEntries.isEmpty());

    MediaHubView picked
        = MediaHubLayout::compose(courses, uploads, categories, MediaPrimaryTab::Video, u"media_category_video_1"_s);
    EXPECT_EQ(picked.effectiveSelection, u"media_category_video_1"_s);
    ASSERT_EQ(picked.uploadSections.size(), 1);
    EXPECT_EQ(picked.courseEntries.size(), 1);

    // Without configured categories every section shows and unknown ones sort last by size, then title.
    const QList<MediaCatalogSection> sections = MediaHubLayout::buildSections(
        {entry(u"1"_s, u"video"_s, u"b"_s, u"B"_s), entry(u"2"_s, u"video"_s, u"a"_s, u"A"_s),
            entry(u"3"_s, u"video"_s, u"b"_s, u"B"_s), entry(u"4"_s, u"video"_s, u"media_category_video_1"_s, u"Ә"_s)},
        {category(1, u"Ә"_s)});
    // The configured category comes first with a single entry. Among the unknown ones "b" has two
    // entries and so stands before "a" with one.
    EXPECT_EQ(sections[0].key, u"media_category_video_1"_s);
    EXPECT_EQ(sections[1].key, u"b"_s);
    EXPECT_EQ(sections[2].key, u"a"_s);

    EXPECT_EQ(MediaHubLayout::gridColumns(1190), 4);
    // The ratio changes between 1190 and 1200, so these two widths pin the step from both sides.
    EXPECT_DOUBLE_EQ(MediaHubLayout::gridAspectRatio(1190), 0.68);
    EXPECT_DOUBLE_EQ(MediaHubLayout::gridAspectRatio(1200), 0.66);
    EXPECT_EQ(MediaHubLayout::gridColumns(859), 2);
}

class MediaUploadRegistrationTest : public testing::Test {
protected:
    // A valid video result; each test changes only the fields it is about.
    MediaInsertResult result(const QString &url = u"https://api.zelmora.kz/uploads/media/v.mp4"_s)
    {
        MediaInsertResult made;
        made.type = MediaInsertType::Video;
        made.url = url;
        return made;
    }
    FakeClock clock;
    ApiSettings settings;
};

TEST_F(MediaUploadRegistrationTest, BuildsTheItemFromTheDialogResult)
{
    MediaInsertResult given = result();
    // A blank identifier counts as none, and the clock's microseconds take its place.
    given.mediaId = u"  "_s;
    // The media type given as text wins over the Video set by result(), and title, badge and
    // message follow it.
    given.mediaType = u"audio"_s;
    given.mediaCategoryName = u" Ертегі "_s;
    // Repeating the file's own address does not make it a YouTube one: it is dropped from
    // youtubeUrl and kept as the fallback.
    given.youtubeUrl = given.url;
    const std::optional<UploadedMediaItem> item = MediaUploadRegistration::uploadedItem(given, clock, settings);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, QString::number(clock.nowUtcMicros()));
    EXPECT_EQ(item->mediaType, u"audio"_s);
    EXPECT_EQ(item->title, u"Жаңа аудио"_s);
    EXPECT_EQ(item->youtubeUrl, std::nullopt);
    EXPECT_EQ(item->fallbackMediaUrl, given.url);
    EXPECT_EQ(item->platformBadges, (QStringList {u"Жаңа аудио"_s, u"Ертегі"_s}));
    EXPECT_EQ(MediaUploadRegistration::snackBarMessage(given), u"Аудио жүктелді"_s);

    MediaInsertResult named = result();
    named.mediaId = u" m7 "_s;
    named.fileName = u" кино.mp4 "_s;
    const std::optional<UploadedMediaItem> video = MediaUploadRegistration::uploadedItem(named, clock, settings);
    EXPECT_EQ(video->id, u"m7"_s);
    EXPECT_EQ(video->title, u"кино.mp4"_s);
    EXPECT_EQ(video->platformBadges, QStringList {u"Жаңа видео"_s});

    // Without an address there is nothing to play, so no item is made, and callers must check for
    // that.
    EXPECT_FALSE(MediaUploadRegistration::uploadedItem(result(u""_s), clock, settings));
}

TEST_F(MediaUploadRegistrationTest, EveryYouTubeAddressFormGivesTheSameStill)
{
    const QString still = u"https://i.ytimg.com/vi/abc123/hqdefault.jpg"_s;
    // The video identifier is read from the v parameter, where it ends at the ampersand, from the
    // short form's path, or from the part after shorts.
    for (const QString &address : {u"https://www.youtube.com/watch?v=abc123&t=3"_s, u"https://youtu.be/abc123"_s,
             u"https://www.youtube.com/shorts/abc123"_s}) {
        MediaInsertResult given = result();
        given.youtubeUrl = address;
        EXPECT_EQ(MediaUploadRegistration::resolveThumbnailUrl(given, settings), still) << address.toStdString();
    }
    MediaInsertResult none = result();
    // A channel address holds no video identifier, so no still can be derived from it.
    none.youtubeUrl = u"https://www.youtube.com/channel/x"_s;
    EXPECT_EQ(MediaUploadRegistration::resolveThumbnailUrl(none, settings), std::nullopt);
    // A thumbnail given as a bare path is completed with the API host from the settings.
    none.thumbnailUrl = u"/uploads/t.jpg"_s;
    EXPECT_EQ(MediaUploadRegistration::resolveThumbnailUrl(none, settings), u"https://api.zelmora.kz/uploads/t.jpg"_s);
    settings.videoStillImageHost = u"stills.example"_s;
    // Cleared so that the still can come only from the YouTube address, now on the host set above.
    none.thumbnailUrl.reset();
    none.youtubeUrl = u"https://youtu.be/q9"_s;
    EXPECT_EQ(MediaUploadRegistration::resolveThumbnailUrl(none, settings), u"https://stills.example/vi/q9/hqdefault.jpg"_s);
}

} // namespace
} // namespace media_hub_catalog_test
