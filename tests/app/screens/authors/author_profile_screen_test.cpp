/*
 * Checks the author profile screen: which sections a tab shows, how the media section moves from
 * loading to failure to content, what taps open, and what stands in for a missing profile or
 * portrait. make() connects the screen's sources and openers to one FakeProfilePage, which both
 * supplies the answers and records what was opened. The profile is ready once make() returns,
 * while media needs five more seconds of fake time. A request uses the values set when it starts,
 * so a test changes them before make() or before pressing retry.
 */
#include "app/screens/authors/author_profile_screen.h"
#include "app/widgets/authors/author_books_grid.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/pressable.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"

#include <QCoreApplication>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace author_profile_screen_test {
namespace {

// Has an item for each case the tests look for: a book that shares the id "lib" with the opener's
// library under another title, two spellings of the story type, a story without a title, and a web
// material whose address is not https.
AuthorProfileResponse fixtureProfile()
{
    AuthorProfileResponse profile;
    profile.name = u"Абай Құнанбайұлы"_s;
    profile.initials = u"АҚ"_s;
    profile.authoredBooks = {AuthorBookItem {.id = u"lib"_s, .title = u"Қара сөздер"_s}};
    profile.authoredStories = {AuthorArticleItem {.id = u"s1"_s, .title = u"Әңгіме"_s, .articleType = u"Story"_s}};
    profile.articlesAboutAuthor = {AuthorArticleItem {.id = u"s2"_s, .articleType = u"story"_s},
        AuthorArticleItem {.id = u"a1"_s, .title = u"Ақын мұрасы"_s}};
    profile.researchBooksAboutAuthor = {AuthorBookItem {.id = u"r1"_s, .title = u"Зерттеу"_s}};
    profile.biographySections = {AuthorBiographySection {u"Өмірі"_s, u"Абай 1845 жылы туған."_s}};
    profile.webMaterials
        = {AuthorWebMaterial {
               .title = u"Уики"_s, .url = u"https://kk.wikipedia.org/wiki/Абай"_s, .materialType = u"Biography"_s},
            AuthorWebMaterial {.title = u"Жергілікті"_s, .url = u"file:///etc/passwd"_s, .materialType = u"essay"_s}};
    return profile;
}

// The page's sources and openers: answers on the next turn, media held until the test lets them go.
class FakeProfilePage {
public:
    explicit FakeProfilePage(FakeClock &clock)
        : m_clock(clock)
    {
    }

    QCoro::Task<AuthorProfileResponse> profile()
    {
        // Copied before the wait, so a request keeps the answer that was set when it began even if
        // the test changes nextProfile meanwhile. An empty optional turns into an exception after
        // the wait.
        const std::optional<AuthorProfileResponse> answer = nextProfile;
        co_await m_clock.delay(0ms);
        if (!answer)
            throw std::runtime_error("unavailable");
        co_return *answer;
    }

    QCoro::Task<QList<UploadedMediaItem>> media()
    {
        // The failure is also fixed at the start but thrown only after the five seconds, so the
        // loading state can be seen first.
        const bool failing = mediaFails;
        const QList<UploadedMediaItem> answer = nextMedia;
        co_await m_clock.delay(5s);
        if (failing)
            throw std::runtime_error("media failed");
        co_return answer;
    }

    // Finishes without waiting on the clock, so the country is known without a clock step.
    QCoro::Task<std::optional<QString>> country() { co_return u"KZ"_s; }

    QCoro::Task<> opened() { co_return; }

    std::optional<AuthorProfileResponse> nextProfile = fixtureProfile();
    QList<UploadedMediaItem> nextMedia;
    bool mediaFails = false;
    // These three lists hold what the openers were given, in call order.
    std::vector<BookModel> books;
    std::vector<QUrl> urls;
    std::vector<QString> uploads;

private:
    FakeClock &m_clock;
};

class AuthorProfileScreenTest : public testing::Test {
protected:
    // The fake answers still waiting on the fake clock end here, so no coroutine outlives the test.
    ~AuthorProfileScreenTest() override
    {
        // Resuming one coroutine may start another wait, so the loop goes on until no timer is
        // left; the limit of 100 ends it if timers keep coming. A destructor's body runs before
        // the members are destroyed, so the resumed coroutines still find page and clock.
        for (int step = 0; step < 100 && clock.advanceToNextTimer(); ++step) { }
    }
    // The library book in the default opening has the same id as the profile's book but another
    // title, which lets a test tell which of the two records was opened.
    std::unique_ptr<AuthorProfileScreen> make(AuthorProfileOpening opening
        = {u"Абай"_s, std::nullopt, std::nullopt, {BookModel {.id = u"lib"_s, .title = u"Кітапхана"_s}}})
    {
        AuthorProfileSources sources;
        sources.fetchProfile = [this](QString, QList<BookModel>, bool) { return page.profile(); };
        sources.fetchMedia = [this](AuthorProfileResponse) { return page.media(); };
        sources.detectCountry = [this] { return page.country(); };
        AuthorProfileScreenDependencies dependencies {clock, std::move(sources),
            [this](QWidget *, BookModel book) {
                page.books.push_back(book);
                return page.opened();
            },
            [this](QWidget *, ArticleModel) { return page.opened(); },
            [this](QWidget *, UploadedMediaItem item, std::optional<QString> country, QString label) {
                // Joins the id, the country and the label into one string that a test can compare
                // whole: audio item m1 gives "m1:KZ:Аудио". A missing country would show as "-".
                page.uploads.push_back(item.id + u':' + country.value_or(u"-"_s) + u':' + label);
                return page.opened();
            },
            [this](const QUrl &url) {
                page.urls.push_back(url);
                return true;
            }};
        auto screen = std::make_unique<AuthorProfileScreen>(std::move(dependencies), std::move(opening));
        screen->resize(430, 900);
        // Long enough for the profile's zero delay and far too short for media, so the caller gets
        // a screen with its profile shown and its media still loading.
        clock.advance(1ms);
        return screen;
    }

    // Declared before page, which keeps a reference to it.
    FakeClock clock;
    FakeProfilePage page {clock};
};

// Searches the whole subtree below root and returns null when nothing matches. Passing a section
// instead of the screen limits the search to that section, which is how the tests tell where a
// widget sits.
template<typename T = QWidget>
T *named(const QWidget &root, const QString &name)
{
    return root.findChild<T *>(name);
}

TEST_F(AuthorProfileScreenTest, TheAllTabShowsEverySectionAndATabOnlyItsOwn)
{
    const auto screen = make();
    // The media section is expected here although its answer has not arrived: the section is
    // present while it loads.
    for (const QString &kind : {u"article"_s, u"essay"_s, u"memoir"_s, u"media"_s})
        EXPECT_TRUE(named(*screen, u"author-material-"_s + kind)) << kind.toStdString();
    // "Story" counts as a story but draws the article icon; a story about the author shows nowhere.
    QWidget *story = named(*screen, u"author-article-s1"_s);
    ASSERT_TRUE(story);
    EXPECT_TRUE(named(*story, u"author-article-icon"_s));
    EXPECT_FALSE(named(*screen, u"author-article-s2"_s));
    // The biography link follows the biography cards, in no material section.
    QWidget *biography = named(*screen, u"author-biography-material"_s);
    ASSERT_TRUE(biography);
    for (const QString &kind : {u"article"_s, u"essay"_s, u"memoir"_s, u"media"_s})
        EXPECT_FALSE(named(*screen, u"author-material-"_s + kind)->isAncestorOf(biography));
    // The research books join the article section.
    EXPECT_TRUE(named(*named(*screen, u"author-material-article"_s), u"author-books-grid"_s));

    // The checks follow with no clock step between, so the tab has to change within the call.
    screen->controller().selectTab(u"essay"_s);
    EXPECT_TRUE(named(*screen, u"author-material-essay"_s));
    EXPECT_FALSE(named(*screen, u"author-material-article"_s));
    EXPECT_FALSE(named(*screen, u"author-biography-material"_s));
    EXPECT_FALSE(named(*screen, u"author-works-empty"_s));
}

// The empty card must be absent both during the wait and after the failure, since neither of them
// means that the author has no media.
TEST_F(AuthorProfileScreenTest, TheMediaTabShowsTheIndicatorWhileLoadingAndTheRetryCardAfterAFailure)
{
    // Set before make(), because the first media request starts in there and reads the flag at
    // once.
    page.mediaFails = true;
    const auto screen = make();
    screen->controller().selectTab(u"media"_s);
    QWidget *media = named(*screen, u"author-material-media"_s);
    ASSERT_TRUE(media);
    EXPECT_TRUE(named(*media, u"author-media-loading"_s));
    EXPECT_FALSE(named(*media, u"author-material-empty"_s));
    // The request began during make(), so five more seconds take the clock past its end.
    clock.advance(5s);
    // Looked up again because the answer may rebuild the section and leave the earlier pointer
    // stale.
    media = named(*screen, u"author-material-media"_s);
    EXPECT_FALSE(named(*media, u"author-media-loading"_s));
    EXPECT_FALSE(named(*media, u"author-material-empty"_s));
    auto *retry = named<QPushButton>(*media, u"author-media-retry"_s);
    ASSERT_TRUE(retry);

    // Both values are set before the click, as the retry reads them when its request starts. It
    // then takes its own five seconds.
    page.mediaFails = false;
    page.nextMedia = {UploadedMediaItem {.id = u"m1"_s, .mediaType = u"audio"_s, .title = u"Абай әндері"_s}};
    retry->click();
    clock.advance(5s);
    auto *tile = named<Pressable>(*screen, u"author-media-m1"_s);
    ASSERT_TRUE(tile);
    EXPECT_FALSE(named(*screen, u"author-media-failure"_s));
    tile->press();
    clock.advance(1ms);
    EXPECT_EQ(page.uploads, std::vector<QString> {u"m1:KZ:Аудио"_s});
}

TEST_F(AuthorProfileScreenTest, TapsOpenTheLibraryBookAndOnlyHttpsAddresses)
{
    const auto screen = make();
    screen->show();
    auto *grid = named<AuthorBooksGrid>(*screen, u"author-books-grid"_s);
    ASSERT_TRUE(grid);
    // Sets the grid's width by hand, since the number of columns depends on it and not on the size
    // of the screen around it.
    grid->resize(359, 600);
    EXPECT_EQ(grid->columns(), 2);
    auto *book = named<Pressable>(*grid, u"author-book-lib"_s);
    ASSERT_TRUE(book);
    book->press();
    ASSERT_EQ(page.books.size(), 1u);
    EXPECT_EQ(page.books[0].title, u"Кітапхана"_s); // the library's record, not the profile's

    // The tile with the "file:" address is pressed too, so a single recorded address shows that
    // the other one was refused and not merely left untouched.
    for (Pressable *tile : screen->findChildren<Pressable *>(u"author-web-material"_s))
        tile->press();
    clock.advance(1ms);
    // The "file:" material did nothing; the encyclopedia page went to the browser.
    ASSERT_EQ(page.urls.size(), 1u);
    EXPECT_EQ(page.urls[0].host(), u"kk.wikipedia.org"_s);
}

TEST_F(AuthorProfileScreenTest, AFailureWithoutAProfileShowsTheRetryCard)
{
    // Emptied before make(), since the first request goes out while the screen is being made. The
    // profile is put back before the retry is clicked, for the same reason.
    page.nextProfile.reset();
    const auto screen = make();
    auto *retry = named<QPushButton>(*screen, u"author-profile-retry"_s);
    ASSERT_TRUE(retry);
    page.nextProfile = fixtureProfile();
    retry->click();
    clock.advance(1ms);
    EXPECT_FALSE(named(*screen, u"author-profile-failure"_s));
    EXPECT_TRUE(named(*screen, u"author-profile-hero"_s));
}

// The fixture profile has no portrait of its own, so the address given by the opener is used. An
// empty address counts as none: no picture widget is made and the initials are drawn.
TEST_F(AuthorProfileScreenTest, ThePortraitFallsBackToTheOpenersThenToTheInitials)
{
    const auto withOpeners = make({u"Абай"_s, u"https://img.test/abai.jpg"_s});
    auto *picture = named<ResilientNetworkImage>(*withOpeners, u"author-profile-picture"_s);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->sources().contains(u"https://img.test/abai.jpg"_s));
    const auto without = make({u"Абай"_s, u""_s});
    EXPECT_FALSE(named(*without, u"author-profile-picture"_s));
    EXPECT_TRUE(named(*without, u"author-profile-initials"_s));
}

} // namespace
} // namespace author_profile_screen_test
