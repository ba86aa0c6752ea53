/*
 * Checks the home search from its plain mapping functions up to the assembled screen. The first
 * tests hand values to HomeSearchEntries and compare what comes back, with no event loop involved.
 * The later ones share a fixture that joins a fake clock, a fake HTTP client and a picture loader
 * reading from a temporary folder. They change something, move the clock past the debounce when
 * text was typed, let pending work settle, and then look widgets up by object name.
 */
#include "app/controllers/home/home_search_entries.h"
#include "app/screens/home/home_search_screen.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/display_settings.h"
#include "app/widgets/home/home_search_artwork.h"
#include "app/widgets/home/home_search_result_tile.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace home_search_screen_test {
namespace {

using Opening = HomeSearchEntries::CourseOpening;

TEST(HomeSearchEntries, ShortensLongDescriptions)
{
    // A QString counts UTF-16 units and this Cyrillic letter takes one, so the size is exactly
    // 140, the longest text that must come back unchanged.
    const QString exact(140, u'а');
    // The cut keeps 139 units and adds the ellipsis, 140 in all. In the last row 137 letters,
    // three spaces and two letters make 142 units; the first 139 end in two spaces, which are
    // dropped before the sign is added, so 137 letters and the ellipsis remain.
    const struct {
        const char *name;
        std::optional<QString> text;
        // No value is a different answer from an empty string: blank text must come back as no
        // text at all.
        std::optional<QString> shown;
    } rows[] = {
        {"absent", std::nullopt, std::nullopt},
        {"blank", u"   "_s, std::nullopt},
        {"trimmed", u"  сөз  "_s, u"сөз"_s},
        {"exactly140Kept", exact, exact},
        {"141Becomes139AndEllipsis", exact + u"б"_s, QString(139, u'а') + u"…"_s},
        {"spacesAtTheCutDropped", QString(137, u'а') + u"   "_s + u"бб"_s, QString(137, u'а') + u"…"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeSearchEntries::shorten(row.text), row.shown);
    }
}

TEST(HomeSearchEntries, MetaLinesSkipBlankPartsAndEmptyLessonCounts)
{
    // With no names and a lesson count of zero there is nothing to join, so the line is empty and
    // does not mention zero lessons.
    const Course bare {.courseId = u"c"_s, .title = u"Курс"_s, .lessonCount = 0};
    EXPECT_EQ(HomeSearchEntries::mediaEntry(bare, false, {}).meta, QString());
    // The category is a single space. It must vanish together with its separator, so one bullet
    // stands between the instructor and the lesson count.
    const Course full {.courseId = u"c"_s,
        .title = u"Курс"_s,
        .instructorName = u"Ұстаз"_s,
        .categoryName = u" "_s,
        .lessonCount = 12};
    EXPECT_EQ(HomeSearchEntries::mediaEntry(full, true, {}).meta, u"Ұстаз • 12 бөлім"_s);
    const BookModel downloaded {.id = u"b"_s, .title = u"Кітап"_s, .isDownloaded = true};
    EXPECT_EQ(HomeSearchEntries::bookEntry(downloaded, {}).badge, u"Офлайн"_s);
}

TEST(HomeSearchEntries, ArtworkAddressesPassTheCaseSensitivePrefixTest)
{
    using Origin = HomeSearchEntries::ArtworkSource::Origin;
    // Surrounding spaces are trimmed before the prefix is compared, as the asset row shows. A
    // fallback row carries an empty address, so a caller has nothing to request from it.
    const struct {
        const char *name;
        std::optional<QString> url;
        Origin origin;
        QString address;
    } rows[] = {
        {"asset", u" assets/covers/a.png "_s, Origin::Asset, u"assets/covers/a.png"_s},
        {"https", u"https://cdn.example/a.png"_s, Origin::Network, u"https://cdn.example/a.png"_s},
        {"httpFetchedOverHttps", u"http://cdn.example/a.png"_s, Origin::Network, u"https://cdn.example/a.png"_s},
        {"upperCaseScheme", u"HTTPS://cdn.example/a.png"_s, Origin::Fallback, QString()},
        {"relativePath", u"uploads/a.png"_s, Origin::Fallback, QString()},
        {"otherScheme", u"file:///etc/passwd"_s, Origin::Fallback, QString()},
        {"blank", u"  "_s, Origin::Fallback, QString()},
        {"absent", std::nullopt, Origin::Fallback, QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const HomeSearchEntries::ArtworkSource source = HomeSearchEntries::artworkSource(row.url);
        EXPECT_EQ(source.origin, row.origin);
        EXPECT_EQ(source.address, row.address);
    }
}

// Sets only the fields that decide whether and when a lesson plays. A status left out does not
// block a lesson; "queued" does, and "COMPLETED" passes although it is in upper case.
CourseContent lesson(const QString &id, int order, bool published, std::optional<QString> status = std::nullopt)
{
    return CourseContent {.contentId = id, .orderIndex = order, .isPublished = published, .uploadStatus = status};
}

TEST(HomeSearchEntries, CoursesOpenTheirDetailOrTheirFirstPlayableLesson)
{
    // Sections and lessons are listed out of their orderIndex order, so the expected list also
    // proves the sorting: standalone lessons first by index (1, then 5), then section 1, then
    // section 2.
    const Course withLessons {.courseId = u"c"_s,
        .title = u"Курс"_s,
        .sections
        = QList {CourseSection {
                     .orderIndex = 2, .isPublished = false, .contents = QList {lesson(u"hidden-section"_s, 0, true)}},
            CourseSection {.orderIndex = 1,
                .contents = QList {lesson(u"unpublished"_s, 0, false), lesson(u"processing"_s, 1, true, u"queued"_s),
                    lesson(u"done"_s, 2, true, u"COMPLETED"_s)}}},
        .standaloneContents = QList {lesson(u"intro-late"_s, 5, true), lesson(u"intro"_s, 1, true)}};

    const Opening audio = HomeSearchEntries::courseOpening(withLessons, true);
    EXPECT_EQ(audio.screen, Opening::Screen::Detail); // even with playable lessons

    const Opening video = HomeSearchEntries::courseOpening(withLessons, false);
    // The playlist only has a meaning for the lesson player, so the test stops here if another
    // screen was chosen.
    ASSERT_EQ(video.screen, Opening::Screen::LessonPlayer);
    QStringList ids;
    for (const CourseContent &content : video.playlist)
        ids.append(content.contentId);
    // The unpublished section's lesson plays; the unpublished and still processing lessons never do.
    EXPECT_EQ(ids, (QStringList {u"intro"_s, u"intro-late"_s, u"done"_s, u"hidden-section"_s}));

    // The only lesson is unpublished, so the playlist would be empty and the detail page opens
    // even though the flag asks for the video path.
    const Course nothingPlays {.courseId = u"c"_s, .standaloneContents = QList {lesson(u"x"_s, 0, false)}};
    EXPECT_EQ(HomeSearchEntries::courseOpening(nothingPlays, false).screen, Opening::Screen::Detail);
}

class SearchArtwork : public testing::Test {
protected:
    // The loader is initialised from network and clock, so both must stay declared above it. The
    // lookup reaches m_assets through this, and that member is constructed after the loader, so
    // the lookup may run only once the fixture is complete.
    SearchArtwork()
        : loader(network, clock, [this](const QString &key) {
            // The asset key is used as a path below the temporary folder; a key without a file
            // there gives an empty path.
            const QString file = m_assets.filePath(key);
            return QFileInfo::exists(file) ? file : QString();
        })
    {
        // QImage::save does not create missing folders, so the path has to exist before the
        // picture is written.
        QDir().mkpath(m_assets.filePath(u"assets/covers"_s));
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(m_assets.filePath(u"assets/covers/a.png"_s), "PNG");
    }

    // One finished step can start another, so the cycle is repeated: worker threads end, the clock
    // gets a turn, queued events are delivered. Advancing by zero moves no time, so settling alone
    // cannot use up a debounce.
    void settle()
    {
        for (int round = 0; round < 20; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            clock.advance(std::chrono::microseconds(0));
            QCoreApplication::processEvents();
        }
    }

    FakeClock clock;
    FakeHttpClient network;
    PictureSourceLoader loader;

private:
    QTemporaryDir m_assets;
};

TEST_F(SearchArtwork, LoadsAssetsAtTheBoxSizeAndFallsBackWithoutARequest)
{
    HomeSearchArtwork asset(loader, u"assets/covers/a.png"_s, u'x', Qt::red);
    settle();
    EXPECT_FALSE(asset.showsFallback());
    for (const QString &url : {u"HTTPS://cdn.example/a.png"_s, u"covers/a.png"_s, u""_s}) {
        SCOPED_TRACE(url.toStdString());
        HomeSearchArtwork unusable(loader, url, u'x', Qt::red);
        settle();
        EXPECT_TRUE(unusable.showsFallback());
        EXPECT_TRUE(unusable.requestedSource().isEmpty());
    }
    // This covers the whole test: the asset that did load came from the folder, and the unusable
    // addresses never reached the client.
    EXPECT_TRUE(network.requests().empty());
}

QCoro::Task<QList<BookModel>> noBooks()
{
    co_return QList<BookModel>();
}

// Each source finishes without awaiting anything and brings nothing, so a search is never held up
// and a tile can only come from the books given to the screen's constructor.
HomeSearchController::Sources emptySources()
{
    HomeSearchController::Sources sources;
    sources.localBooks = [] { return noBooks(); };
    sources.bookshelfSnapshot = []() -> QCoro::Task<BookshelfSnapshotData> { co_return BookshelfSnapshotData(); };
    sources.homePreview = []() -> QCoro::Task<HomeSnapshotData> { co_return HomeSnapshotData(); };
    sources.fetchBooks = [](std::chrono::milliseconds) { return noBooks(); };
    sources.fetchArticles = [](int) -> QCoro::Task<QList<ArticleModel>> { co_return QList<ArticleModel>(); };
    sources.fetchCourses = [](int, int) -> QCoro::Task<QList<Course>> { co_return QList<Course>(); };
    return sources;
}

TEST_F(SearchArtwork, TheScreenShowsSummaryEmptyStateAndTilesOfTheLastResults)
{
    bool opened = false;
    HomeSearchScreen::Openers openers;
    // The flag is set by comparing ids, so a tap that opened some other book would leave it false.
    openers.openBook = [&opened](const BookModel &book) { opened = book.id == u"abai"_s; };
    HomeSearchScreen screen(clock, emptySources(), {.books = {BookModel {.id = u"abai"_s, .title = u"Абай жолы"_s}}},
        std::move(openers), loader);
    screen.start();
    settle();
    EXPECT_TRUE(screen.findChild<QWidget *>(u"search-idle"_s));

    screen.field()->setText(u"абай"_s);
    // The progress shows as soon as the text changes. The fake clock has not moved yet, so the
    // debounce is still running.
    EXPECT_TRUE(screen.showsProgress());
    clock.advance(HomeSearchController::kDebounce);
    settle();
    EXPECT_FALSE(screen.showsProgress());
    ASSERT_TRUE(screen.findChild<QWidget *>(u"search-summary"_s));
    auto *tile = screen.findChild<HomeSearchResultTile *>(u"search-tile-abai"_s);
    ASSERT_TRUE(tile);
    // The entry's callback is called directly, which tests the path from the tile to the opener
    // without a mouse event.
    tile->entry().onTap();
    EXPECT_TRUE(opened);

    // No book matches this text, so the empty state must appear and the tile of the former result
    // must be gone.
    screen.field()->setText(u"ғарыш"_s);
    clock.advance(HomeSearchController::kDebounce);
    settle();
    EXPECT_TRUE(screen.findChild<QWidget *>(u"search-empty"_s));
    EXPECT_FALSE(screen.findChild<HomeSearchResultTile *>(u"search-tile-abai"_s));
}

class LookSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return dark; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
    bool dark = false;
};

// Fixed fault: the page kept its light gradient under the dark look.
TEST_F(SearchArtwork, TheBackgroundFollowsTheDarkLook)
{
    // Both looks are tried, so each colour is seen once present and once absent.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QWidget host;
        LookSettings settings;
        settings.dark = dark;
        DisplaySettings::provide(&host, &settings);
        auto *screen = new HomeSearchScreen(clock, emptySources(), {}, {}, loader);
        // The constructor takes no display settings, so this parent is the screen's only link to
        // them. It also makes the host the owner, which deletes the screen at the end of the pass.
        screen->setParent(&host);
        screen->start();
        settle();
        EXPECT_EQ(screen->styleSheet().contains(u"#1D2B24"_s), dark);
        EXPECT_EQ(screen->styleSheet().contains(u"#EEF4F1"_s), !dark);
    }
}

} // namespace
} // namespace home_search_screen_test
