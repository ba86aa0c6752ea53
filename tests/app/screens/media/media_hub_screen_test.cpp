/*
 * Tests the media hub page together with its controller, while the answers below the controller
 * are scripted. The fixture keeps the seed data in plain members; the first call that needs the
 * page writes the uploads to the store, builds and shows the page, and runs its load to the end. A
 * test therefore changes the seed data first, or resets the page to have it built anew. After that
 * it clicks buttons and reads labels, chips and cards by object name.
 */
#include "app/platform/desktop/reduce_motion.h"
#include "app/screens/media/media_hub_category_chip.h"
#include "app/screens/media/media_hub_screen.h"
#include "app/services/media/media_catalogue_cache.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace media_hub_screen_test {
namespace {

// Sets both a video and an audio address, so the item has something to play whichever type is
// asked for.
UploadedMediaItem upload(const QString &id, const QString &type, std::optional<QString> category)
{
    UploadedMediaItem item;
    item.id = id;
    item.mediaType = type;
    item.title = u"Кітапбаян "_s + id;
    item.mediaCategoryName = std::move(category);
    // The time is counted from the fake clock's start, one minute before it, so the upload is in
    // the past for the page on whatever day the test runs.
    item.uploadedAt = QDateTime::fromMSecsSinceEpoch(FakeClock::kDefaultStartUtcMs - 60000, Qt::UTC);
    item.youtubeUrl = u"https://www.youtube.com/watch?v="_s + id;
    item.previewUrl = u"https://api.zelmora.kz/uploads/media/"_s + id + u".mp3"_s;
    return item;
}

// Callbacks given to the page reach the other members through this. The page is declared last, so
// it is destroyed first, while the clock, the store and the user still exist.
class MediaHubScreenTest : public testing::Test {
protected:
    // The callbacks read the fixture's members when they are called, not when this object is made,
    // so values set before the page loads are the ones it gets.
    MediaHubController::Dependencies dependencies()
    {
        return MediaHubController::Dependencies {
            .clock = clock,
            .openStore = [this]() -> QCoro::Task<std::shared_ptr<KvStore>> {
                // The page shares ownership of the store with the fixture, so the contents survive
                // when the page is reset and built again.
                std::shared_ptr<KvStore> opened = store;
                co_return opened;
            },
            .loadLocalUser = [this]() -> QCoro::Task<std::optional<UserModel>> {
                std::optional<UserModel> found = user;
                co_return found;
            },
            .currentUser = [this]() -> QCoro::Task<std::optional<UserModel>> {
                std::optional<UserModel> found = user;
                co_return found;
            },
            .authToken = []() -> QCoro::Task<std::optional<QString>> { co_return u"tok"_s; },
            .detectCountryCode = []() -> QCoro::Task<std::optional<QString>> { co_return u"KZ"_s; },
            .getCourses = [this](int) -> QCoro::Task<QList<Course>> {
                // The exception is thrown inside the coroutine, so it comes out where the
                // controller awaits the courses. Its message is the text the error panel has to
                // show.
                if (coursesFail)
                    throw std::runtime_error("Курстар жүктелмеді");
                co_return QList<Course>();
            },
            .getCourseById = [](QString) -> QCoro::Task<std::optional<Course>> { co_return std::nullopt; },
            .deleteCourse = [](QString) -> QCoro::Task<bool> { co_return true; },
            .fetchDailyFeed = []() -> QCoro::Task<std::optional<RecommendationFeedResult>> { co_return std::nullopt; },
            .fetchCategories = [this](QString type) -> QCoro::Task<QList<MediaCategoryOption>> {
                // Only options of the requested type are returned: with the default data, "video"
                // gets category 1 and "audio" gets category 2.
                QList<MediaCategoryOption> found;
                for (const MediaCategoryOption &option : categories) {
                    if (option.mediaType == type)
                        found.append(option);
                }
                co_return found;
            },
            .fetchMediaList = [](std::optional<QString>) -> QCoro::Task<HttpResponse> {
                // The server's list is empty but successful, so the uploads seen in these tests
                // come from the cached copy in the store.
                co_return HttpResponse {.status = 200, .headers = {}, .body = "[]", .url = {}};
            },
            .deleteMediaUpload = [](QString, std::optional<QString>) -> QCoro::Task<> { co_return; },
            .clearProgressEntry = [](QString, QString) -> QCoro::Task<> { co_return; },
            .siteOrigin = u"https://api.zelmora.kz"_s,
            .agedCourseCleanup = false,
            .loadDailyReasons = [](QList<DailyDiscoveryCandidate>, QDateTime, QString,
                                    QString) -> QCoro::Task<DailyDiscoveryCopy> { co_return DailyDiscoveryCopy(); },
        };
    }

    // The page is built on first use, not in the constructor, so a test can still change the
    // members before anything reads them. Later calls return the same page until m_screen is
    // reset.
    MediaHubScreen &screen()
    {
        if (!m_screen) {
            // The cached uploads must be in the store before the page starts, because its load
            // reads them from there.
            runTask(
                clock, store->setString(MediaCatalogueCache::kUploadsKey, MediaCatalogueCache::encodeUploads(uploads)));
            m_screen = std::make_unique<MediaHubScreen>(
                dependencies(), user, [](QList<MediaBookSummary>) {}, clock);
            m_screen->setOpeners({.openCourse = [](Course) {},
                .openVideoCourse = [](Course) {},
                .openUpload = [](UploadedMediaItem) {}});
            m_screen->resize(1000, 900);
            m_screen->show(); // cards are made for a shown page
            m_screen->start();
            // Runs the load to its end, so callers can look up cards straight away.
            runTask(clock, m_screen->controller().settle());
        }
        return *m_screen;
    }

    // Looking something up also builds the page if there is none yet. The result is null when no
    // child has that name and type, which the tests use to prove absence.
    template<typename T = QWidget>
    T *find(const QString &name)
    {
        return screen().findChild<T *>(name);
    }

    QString chipSelected()
    {
        for (QPushButton *chip : screen().findChildren<QPushButton *>()) {
            // The prefix "media-hub-chip-" has 15 characters, so cutting 15 turns
            // "media-hub-chip-media_category_video_1" into the key "media_category_video_1". With
            // no chip checked the result is empty.
            if (chip->objectName().startsWith(u"media-hub-chip-"_s) && chip->isChecked())
                return chip->objectName().mid(15);
        }
        return {};
    }

    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    // Left unset, this means that nobody is signed in.
    std::optional<UserModel> user;
    bool coursesFail = false;
    // A chip's key is made from the type and the number: video and 1 give
    // "media_category_video_1". The names must equal the category names of the uploads below, or
    // those get no section.
    QList<MediaCategoryOption> categories {MediaCategoryOption {1, u"Әдебиет"_s, u"video"_s, u"adebiet"_s, 0},
        MediaCategoryOption {2, u"Ертегі"_s, u"audio"_s, {}, 0}};
    QList<UploadedMediaItem> uploads {
        upload(u"v1"_s, u"video"_s, u"Әдебиет"_s), upload(u"a1"_s, u"audio"_s, u"Ертегі"_s)};
    std::unique_ptr<MediaHubScreen> m_screen;
};

UserModel withRole(const QString &role)
{
    UserModel made;
    made.id = u"u1"_s;
    made.roles = QStringList {role};
    return made;
}

TEST_F(MediaHubScreenTest, TabsAndChipsKeepTheSelectionSound)
{
    ASSERT_TRUE(find(u"media-hub-card-upload_v1"_s));
    EXPECT_EQ(find<QLabel>(u"media-hub-metric-total"_s)->text(), u"Медиа 2"_s);
    ASSERT_TRUE(find<QPushButton>(u"media-hub-chip-media_category_video_1"_s));
    find<QPushButton>(u"media-hub-chip-media_category_video_1"_s)->click();
    EXPECT_EQ(screen().selectedCategoryKey(), u"media_category_video_1"_s);
    EXPECT_EQ(chipSelected(), u"media_category_video_1"_s);
    // The chosen category belongs to videos, so the audio card is gone while the selection lasts.
    EXPECT_FALSE(find(u"media-hub-card-upload_a1"_s));

    find<QPushButton>(u"media-hub-tab-audio"_s)->click();
    EXPECT_EQ(screen().primaryTab(), MediaPrimaryTab::Audio);
    // The audio tab has no chip for the video category, so changing tabs puts the selection back
    // to all categories.
    EXPECT_EQ(screen().selectedCategoryKey(), u"__all_categories__"_s);
    EXPECT_EQ(find<QLabel>(u"media-hub-metric-shown"_s)->text(), u"Көрсетіліп тұр 1"_s);

    // A chip that is not there shows all categories selected; the stored key stays.
    screen().selectCategory(u"media_category_video_1"_s);
    EXPECT_EQ(chipSelected(), u"__all_categories__"_s);
    EXPECT_EQ(screen().selectedCategoryKey(), u"media_category_video_1"_s);
    EXPECT_TRUE(find(u"media-hub-card-upload_a1"_s));
    EXPECT_TRUE(find(u"media-hub-daily-card"_s));
}

TEST_F(MediaHubScreenTest, AnUploadOutsideTheConfiguredCategoriesCountsButHasNoSection)
{
    // Dropping the audio category leaves "a1" without a section as well as the new "x1". All three
    // uploads are counted, but only "v1" gets a card.
    categories = {MediaCategoryOption {1, u"Әдебиет"_s, u"video"_s, u"adebiet"_s, 0}};
    uploads.append(upload(u"x1"_s, u"audio"_s, u"Басқа"_s));
    EXPECT_EQ(find<QLabel>(u"media-hub-metric-shown"_s)->text(), u"Көрсетіліп тұр 3"_s);
    EXPECT_TRUE(find(u"media-hub-card-upload_v1"_s));
    EXPECT_FALSE(find(u"media-hub-card-upload_a1"_s));
    EXPECT_FALSE(find(u"media-hub-card-upload_x1"_s));
}

TEST_F(MediaHubScreenTest, UploadButtonsFollowTheRoleAndTheOpenDialog)
{
    user = withRole(u"reader"_s);
    EXPECT_FALSE(find(u"media-hub-upload-video"_s));
    EXPECT_FALSE(find(u"media-hub-upload-audio"_s));
    // The user is handed over when the page is built, so a new role needs a new page.
    m_screen.reset();

    user = withRole(u"editor"_s);
    bool bothDisabled = false;
    screen().setInsertDialog(
        [this, &bothDisabled](QWidget *, MediaInsertOptions) -> QCoro::Task<std::optional<MediaInsertResult>> {
            // The buttons are inspected from inside the dialog callback, the only moment at which
            // the dialog counts as open; by the time the test goes on they are enabled again.
            bothDisabled = !find<QPushButton>(u"media-hub-upload-video"_s)->isEnabled()
                && !find<QPushButton>(u"media-hub-upload-audio"_s)->isEnabled();
            // No value means that the dialog ended without an upload.
            co_return std::nullopt;
        });
    find<QPushButton>(u"media-hub-upload-video"_s)->click();
    // The click only starts the dialog's task; it has to finish before the flag and the buttons
    // are checked.
    runTask(clock, screen().controller().settle());
    EXPECT_TRUE(bothDisabled);
    EXPECT_TRUE(find<QPushButton>(u"media-hub-upload-video"_s)->isEnabled());
    find<QPushButton>(u"media-hub-tab-video"_s)->click();
    EXPECT_FALSE(find(u"media-hub-upload-audio"_s));
}

TEST_F(MediaHubScreenTest, LoadFailureShowsTheErrorPanelAndWidthSetsTheGrid)
{
    // Both changes come before the first lookup, which builds the page: it then starts with no
    // cached uploads and a course request that fails.
    uploads.clear();
    coursesFail = true;
    ASSERT_TRUE(find(u"media-hub-error"_s));
    EXPECT_EQ(find<QLabel>(u"media-hub-error-text"_s)->text(), u"Курстар жүктелмеді"_s);
    EXPECT_TRUE(find(u"media-hub-retry"_s));
    EXPECT_TRUE(find(u"media-hub-tab-video"_s)->isEnabled());

    // The grid is tested on its own. Two cards still give four columns at 1190 pixels, so the
    // width sets the columns and not the number of cards.
    MediaHubCardGrid grid({new QWidget, new QWidget});
    grid.resize(1190, 400);
    EXPECT_EQ(grid.columns(), 4);
    EXPECT_DOUBLE_EQ(grid.aspectRatio(), 0.68);
}

// A chip chosen and the chip left ease over 180 ms, at once under the desktop's reduced motion.
TEST_F(MediaHubScreenTest, ChosenChipsEaseUnlessTheDesktopAsksForNoMotion)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        // The setting is static and outlasts the page, so it is set before each page is built and
        // put back after the loop for the tests that follow.
        ReduceMotion::setEnabled(reduced);
        // A new page starts with all categories selected, so the click always changes two chips:
        // the one chosen and the one left.
        m_screen.reset();
        find<QPushButton>(u"media-hub-chip-media_category_video_1"_s)->click();
        QList<int> easing;
        for (const QString &key : {u"media_category_video_1"_s, u"__all_categories__"_s}) {
            auto *chip = find<MediaHubCategoryChip>(u"media-hub-chip-"_s + key);
            ASSERT_NE(chip, nullptr) << key.toStdString();
            // The state is read right after the click, with no events run in between, so an
            // animation that was started is still running. With motion both chips add 180; with
            // reduced motion the list stays empty.
            if (chip->animation()->state() == QAbstractAnimation::Running)
                easing.append(chip->animation()->duration());
        }
        EXPECT_EQ(easing, reduced ? QList<int> {} : (QList<int> {180, 180}));
    }
    ReduceMotion::setEnabled(false);
}

// A long section makes its cards as the page nears them: those within 600 px below the visible part at first, the
// rest once scrolled to (the page builds its sections before it shows them, so a grid that made every card before
// it was shown would make them all at once).
TEST_F(MediaHubScreenTest, CardsAreMadeAsThePageNearsThem)
{
    uploads.clear();
    for (int i = 0; i < 40; ++i)
        uploads.append(upload(u"a"_s + QString::number(i), u"audio"_s, u"Ертегі"_s));
    // The page is first built 900 pixels high with all 40 uploads loaded, and made lower here
    // before the tab narrows it to audio.
    screen().resize(1000, 700);
    find<QPushButton>(u"media-hub-tab-audio"_s)->click();
    runPendingEvents();
    // The tallest grid is the long section's.
    MediaHubCardGrid *grid = nullptr;
    // Several grids share this object name, one for each section, so the name alone does not pick
    // out the long one.
    for (QWidget *found : screen().findChildren<QWidget *>(u"media-hub-grid"_s)) {
        auto *candidate = dynamic_cast<MediaHubCardGrid *>(found);
        if (candidate && (!grid || candidate->height() > grid->height()))
            grid = candidate;
    }
    ASSERT_NE(grid, nullptr);
    // Guards the test's own premise: 700 pixels of window and 600 of margin reach 1300, so a grid
    // taller than 2000 surely has cards that must wait.
    ASSERT_GT(grid->height(), 2000);
    const int made = grid->builtCount();
    EXPECT_GT(made, 0);
    EXPECT_LT(made, grid->cardCount()) << "cards far below the window wait";

    QScrollBar *scroll = screen().findChild<QScrollArea *>()->verticalScrollBar();
    // The jump skips the middle of the section without stopping there, yet every card is expected
    // afterwards, so those above the visible part are made too.
    scroll->setValue(scroll->maximum());
    runPendingEvents();
    EXPECT_EQ(grid->builtCount(), grid->cardCount());
}

} // namespace
} // namespace media_hub_screen_test
