/*
 * Runs AuthorProfileController against scripted sources and a fake clock, so loading, failure and
 * late answers are checked at exact moments without real waiting. The fixture passes the
 * controller three callables that forward to the fake sources. A test scripts the next answers,
 * builds the controller through make(), moves the clock and reads the controller's public state.
 * Scripting has to come before the call it is meant for, since a source fixes its answer when it
 * is asked. The last test needs no controller, because the grid measures are static functions.
 */
#include "app/controllers/authors/author_profile_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace author_profile_controller_test {
namespace {

// The initials are the same for each profile, so tests tell one profile from another by its name.
AuthorProfileResponse profileNamed(const QString &name)
{
    AuthorProfileResponse profile;
    profile.name = name;
    profile.initials = u"А"_s;
    return profile;
}

// The profile and media sources: each answers after its delay with what is scripted at the call, or fails.
class FakeProfileSources {
public:
    explicit FakeProfileSources(FakeClock &clock)
        : m_clock(clock)
    {
    }

    // Records the call first, then waits, then answers or throws. A call that is later dropped or
    // fails is therefore still present in profileCalls.
    QCoro::Task<AuthorProfileResponse> fetchProfile(QString name, QList<BookModel> books, bool force)
    {
        profileCalls.push_back({name, books.size(), force});
        // Answer and delay are copied before the wait. A test can then script the next call while
        // this one is in flight, and this one still ends with what was set when it was asked.
        const std::optional<AuthorProfileResponse> answer = nextProfile;
        const auto delay = profileDelay;
        co_await m_clock.delay(delay);
        if (!answer)
            throw std::runtime_error("unavailable");
        co_return *answer;
    }

    QCoro::Task<QList<UploadedMediaItem>> fetchMedia(AuthorProfileResponse)
    {
        ++mediaCalls;
        // Copied for the same reason as in fetchProfile: a media request in flight keeps its old
        // list after the test scripts a new one.
        const std::optional<QList<UploadedMediaItem>> answer = nextMedia;
        co_await m_clock.delay(2s);
        if (!answer)
            throw std::runtime_error("media failed");
        co_return *answer;
    }

    QCoro::Task<QList<BookModel>> libraryBooks()
    {
        // Goes through the clock even with no time to wait, so a load that needs the library's
        // books has one more suspension before it can ask for the profile.
        co_await m_clock.delay(0ms);
        co_return QList<BookModel> {BookModel {.id = u"lib"_s, .title = u"Кітапхана"_s}};
    }

    struct Call {
        QString name;
        qsizetype books;
        bool force;
    };
    std::optional<AuthorProfileResponse> nextProfile = profileNamed(u"Абай Құнанбайұлы"_s);
    // An empty list is a successful answer with no media, while an empty optional makes the fetch
    // throw.
    std::optional<QList<UploadedMediaItem>> nextMedia = QList<UploadedMediaItem> {};
    std::chrono::milliseconds profileDelay = 1s;
    std::vector<Call> profileCalls;
    int mediaCalls = 0;

private:
    // Held by reference, so the clock has to outlive this object.
    FakeClock &m_clock;
};

class AuthorProfileControllerTest : public testing::Test {
protected:
    // The sources' answers still waiting on the fake clock end here, so no coroutine outlives the test.
    ~AuthorProfileControllerTest() override
    {
        // The step limit keeps the teardown finite even if each timer that fires sets another one.
        // The body runs before the members are destroyed, so clock and sources still exist for the
        // coroutines it resumes.
        for (int step = 0; step < 1000 && clock.advanceToNextTimer(); ++step) { }
    }
    // Returns a controller whose first load has already begun, so nextProfile and the other
    // scripted values must be set before this call. The default opening carries a name and no
    // books, which sends the controller to the library for them.
    std::unique_ptr<AuthorProfileController> make(AuthorProfileOpening opening = {u"Абай"_s})
    {
        AuthorProfileSources sources;
        sources.fetchProfile = [this](QString name, QList<BookModel> books, bool force) {
            return fake.fetchProfile(std::move(name), std::move(books), force);
        };
        sources.fetchMedia = [this](AuthorProfileResponse profile) { return fake.fetchMedia(std::move(profile)); };
        sources.libraryBooks = [this] { return fake.libraryBooks(); };
        auto controller = std::make_unique<AuthorProfileController>(std::move(sources), std::move(opening));
        controller->initState();
        return controller;
    }

    // Declared before the sources, because members are built in this order and the sources take a
    // reference to the clock.
    FakeClock clock;
    FakeProfileSources fake {clock};
};

TEST_F(AuthorProfileControllerTest, LoadsTheProfileThenItsMediaAndANewerLoadOwnsTheAnswers)
{
    fake.nextMedia = QList<UploadedMediaItem> {UploadedMediaItem {.id = u"old"_s}};
    const auto controller = make();
    EXPECT_EQ(controller->body(), AuthorProfileController::Body::Loading);
    EXPECT_EQ(controller->title(), u"Абай"_s);
    // The library's 0 ms and the profile's 1 s both fit in this step. The media request starts
    // when the profile lands, so it is still running below.
    clock.advance(1s);
    ASSERT_EQ(controller->body(), AuthorProfileController::Body::Profile);
    EXPECT_EQ(controller->title(), u"Абай Құнанбайұлы"_s);
    // No books from the opener: the library's list.
    EXPECT_EQ(fake.profileCalls[0].books, 1);
    EXPECT_EQ(controller->books().size(), 1);
    EXPECT_TRUE(controller->isMediaLoading());

    // Two refreshes while the media load: the media answer and the slower refresh's profile are dropped.
    fake.nextProfile = profileNamed(u"Жаңа"_s);
    fake.profileDelay = 5s;
    GlobalErrorHandler::startGuarded(controller->loadProfile(true));
    EXPECT_FALSE(controller->isMediaLoading());
    fake.profileDelay = 1s;
    fake.nextProfile = profileNamed(u"Соңғы"_s);
    // The first media request took its copy of the "old" list at 1 s, so this change reaches only
    // requests made from here on.
    fake.nextMedia = QList<UploadedMediaItem> {UploadedMediaItem {.id = u"new"_s}};
    GlobalErrorHandler::startGuarded(controller->loadProfile(true));
    clock.advance(1500ms); // the first media answer is due now, the newer one later
    EXPECT_EQ(controller->title(), u"Соңғы"_s);
    EXPECT_TRUE(controller->media().isEmpty());
    EXPECT_TRUE(controller->isMediaLoading());
    // The outstanding answers fall inside this step: the old media list, asked for at 1 s, comes
    // at 3 s, and the new one, asked for when the newer profile landed at 2 s, comes at 4 s. The
    // step is also long enough for the refresh scripted with 5 s.
    clock.advance(10s);
    EXPECT_EQ(controller->title(), u"Соңғы"_s);
    ASSERT_EQ(controller->media().size(), 1);
    EXPECT_EQ(controller->media()[0].id, u"new"_s);
    EXPECT_TRUE(fake.profileCalls.back().force);

    // A closed screen takes no late answer.
    fake.nextProfile = profileNamed(u"Кеш"_s);
    GlobalErrorHandler::startGuarded(controller->loadProfile(true));
    // The load is still waiting at this point, and the controller object stays alive, so the title
    // can be read after the answer's time has passed.
    controller->dispose();
    clock.advance(5s);
    EXPECT_EQ(controller->title(), u"Соңғы"_s);
}

TEST_F(AuthorProfileControllerTest, AFailureShowsItsTextOnlyWhileNoProfileIsShown)
{
    // With no profile scripted, the fetch throws once its delay is over.
    fake.nextProfile.reset();
    const auto controller
        = make({u"Абай"_s, std::nullopt, std::nullopt, {BookModel {.id = u"given"_s, .title = u"Берілген"_s}}});
    clock.advance(1s);
    EXPECT_EQ(controller->body(), AuthorProfileController::Body::Failure);
    EXPECT_EQ(controller->error(), u"Автор деректерін жүктеу мүмкін болмады."_s);
    EXPECT_EQ(fake.profileCalls[0].books, 1); // the opener's books, not the library's

    fake.nextProfile = profileNamed(u"Абай Құнанбайұлы"_s);
    GlobalErrorHandler::startGuarded(controller->loadProfile(true));
    EXPECT_FALSE(controller->error()); // cleared as the retry starts
    clock.advance(1s);
    EXPECT_EQ(controller->body(), AuthorProfileController::Body::Profile);

    // A failed reload keeps the profile on screen.
    fake.nextProfile.reset();
    GlobalErrorHandler::startGuarded(controller->loadProfile(true));
    // The failing answer takes 1 s, so the failure has been handled well before the checks.
    clock.advance(5s);
    EXPECT_EQ(controller->body(), AuthorProfileController::Body::Profile);
    EXPECT_EQ(controller->title(), u"Абай Құнанбайұлы"_s);
}

TEST_F(AuthorProfileControllerTest, TheMediaSectionShowsItsEmptyNoteOnlyWhenNothingLoadsOrFailed)
{
    // Only the media fail here; the profile still arrives, which is what starts the media request.
    fake.nextMedia.reset();
    const auto controller = make();
    clock.advance(1s);
    EXPECT_TRUE(controller->isMediaLoading());
    EXPECT_FALSE(controller->showsEmptyNote(AuthorMaterialKind::Media));
    // The media request began at 1 s and takes 2 s, so it fails at 3 s, exactly the end of this
    // step.
    clock.advance(2s);
    EXPECT_EQ(controller->mediaError(), u"Медианы жүктеу мүмкін болмады."_s);
    EXPECT_FALSE(controller->showsEmptyNote(AuthorMaterialKind::Media));
    // Another kind's note does not depend on the media request: the profile holds no essays, so
    // the note shows despite the media failure.
    EXPECT_TRUE(controller->showsEmptyNote(AuthorMaterialKind::Essay));

    fake.nextMedia = QList<UploadedMediaItem> {UploadedMediaItem {.id = u"m1"_s}, UploadedMediaItem {.id = u"m2"_s}};
    // Retries the media alone with the profile already held, so no second profile fetch is needed.
    GlobalErrorHandler::startGuarded(controller->loadMedia(*controller->profile()));
    clock.advance(2s);
    EXPECT_FALSE(controller->mediaError());
    EXPECT_EQ(controller->materialCount(AuthorMaterialKind::Media), 2);
    EXPECT_EQ(controller->stats()[3].value, 2); // the "Медиа" pill
    EXPECT_EQ(controller->tabs().back().label, u"Медиа (2)"_s);
}

// The sample mixes authored items, items about the author, web materials and differently cased
// type names, so each list has to be sorted into the right tab. The uploaded media list stays
// empty, so the single media entry can only come from the profile itself.
TEST_F(AuthorProfileControllerTest, TabsAndPillsCountWorksMaterialsAndKinds)
{
    AuthorProfileResponse profile = profileNamed(u"Абай"_s);
    profile.authoredBooks = {AuthorBookItem {.id = u"b1"_s}};
    // The article "x" is in this list and in the one about the author, but Memoir counts it once.
    // Only this copy has a title, which lets the title check below tell which of the two was kept.
    profile.authoredStories = {AuthorArticleItem {.id = u"s1"_s, .articleType = u"Story"_s},
        AuthorArticleItem {.id = u"x"_s, .title = u"Естеліктер"_s}};
    profile.articlesAboutAuthor
        = {AuthorArticleItem {.id = u"x"_s}, AuthorArticleItem {.id = u"s2"_s, .articleType = u"story"_s},
            AuthorArticleItem {.id = u"v"_s, .articleType = u"video"_s}};
    profile.researchBooksAboutAuthor = {AuthorBookItem {.id = u"r1"_s}};
    profile.biographySections = {AuthorBiographySection {u"Өмірі"_s, u"мәтін"_s}};
    profile.webMaterials = {AuthorWebMaterial {.title = u"Уики"_s, .materialType = u"Biography"_s},
        AuthorWebMaterial {
            .title = u"Портал"_s, .materialType = u"research"_s, .materialTypeLabel = u"Әдеби зерттеулер"_s}};
    fake.nextProfile = profile;
    const auto controller = make();
    // Takes 1 s for the profile and 2 s for the media, so the counts are read after both have
    // settled.
    clock.advance(3s);

    // Joining key and label into one list checks the tabs' order along with their texts.
    QStringList labels;
    for (const AuthorProfileController::Tab &tab : controller->tabs())
        labels += tab.key + u'=' + tab.label;
    EXPECT_EQ(labels,
        (QStringList {u"all=Барлығы"_s, u"works=Шығармалары (2)"_s, u"biography=Өмірбаяны (1)"_s,
            u"article=Мақалалар (2)"_s, u"essay=Эсселер (0)"_s, u"memoir=Естеліктер (1)"_s, u"media=Медиа (1)"_s}));
    QList<qint64> pills;
    for (const AuthorProfileController::Stat &stat : controller->stats())
        pills += stat.value;
    EXPECT_EQ(pills, (QList<qint64> {1, 1, 2, 1}));
    EXPECT_EQ(controller->materialsOf(AuthorMaterialKind::Memoir)[0].title, u"Естеліктер"_s); // the authored copy

    // Essay has no entries, so this also shows that an empty tab can be selected and stays
    // selected.
    controller->selectTab(u"essay"_s);
    EXPECT_TRUE(controller->shows(u"essay"_s));
    EXPECT_FALSE(controller->shows(u"works"_s));
    GlobalErrorHandler::startGuarded(controller->loadProfile(true));
    clock.advance(3s);
    EXPECT_EQ(controller->selectedTab(), u"essay"_s); // survives reloads
}

TEST_F(AuthorProfileControllerTest, BooksPortraitsAndOutsideAddresses)
{
    // Shares the id "b1" with the author's item below. The comparison with the whole model shows
    // that the opener's copy is returned, with its file path and download state, not a new one
    // built from the item.
    BookModel library {.id = u"b1"_s, .title = u"Кітапхана"_s, .localFilePath = u"/books/b1"_s, .isDownloaded = true};
    AuthorProfileResponse profile = profileNamed(u"Абай"_s);
    profile.avatarUrl = u"  "_s;
    fake.nextProfile = profile;
    const auto controller = make({u"Абай"_s, u"https://img.test/abai.jpg"_s, std::nullopt, {library}});
    clock.advance(1s);
    EXPECT_EQ(controller->toBookModel(AuthorBookItem {.id = u"b1"_s}), library);
    // The id "b2" is unknown to the opener, so the model is built from the item: active, but with
    // no local file and not downloaded.
    const BookModel mapped = controller->toBookModel(
        AuthorBookItem {.id = u"b2"_s, .title = u"Жаңа"_s, .author = u"Абай"_s, .coverUrl = u"https://c.test/2"_s});
    EXPECT_EQ(mapped.title, u"Жаңа"_s);
    EXPECT_EQ(mapped.coverUrl, u"https://c.test/2"_s);
    EXPECT_FALSE(mapped.localFilePath);
    EXPECT_TRUE(mapped.isActive);
    EXPECT_FALSE(mapped.isDownloaded);

    // A blank portrait falls back to the opener's.
    EXPECT_EQ(controller->portraitUrl(), u"https://img.test/abai.jpg"_s);

    // Only https opens an address, and spaces around it are tolerated. Plain http is refused just
    // like file and javascript addresses.
    const struct {
        const char *name;
        QString text;
        bool opens;
    } rows[] = {{"https", u" https://adebiportal.kz/kz/search?q=%D0%B0 "_s, true},
        {"file", u"file:///etc/passwd"_s, false}, {"javascript", u"javascript:alert(1)"_s, false},
        {"plainHttp", u"http://abai.kz/search"_s, false}, {"notAnAddress", u"::: not a url"_s, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AuthorProfileController::externalUrl(row.text).has_value(), row.opens);
    }
}

// The column count changes exactly at 360. NaN compares false with each number, so a check for a
// narrow width does not catch it, and the expected result is three columns.
TEST(AuthorProfileBooksGrid, ColumnsAndCoverHeightFollowTheWidth)
{
    EXPECT_EQ(AuthorProfileController::booksGridColumns(359), 2);
    EXPECT_EQ(AuthorProfileController::booksGridColumns(360), 3);
    EXPECT_EQ(AuthorProfileController::booksGridColumns(std::nan("")), 3);
    // Three tiles of 112 take 336 of the 360, which leaves 24 for the spacing.
    EXPECT_DOUBLE_EQ(AuthorProfileController::booksGridTileWidth(360, 3), 112);
    // The height is 1.35 times the tile width, kept between 110 and 200: 100 gives 135, 40 would
    // give 54 and is raised to 110, and 1000 would give 1350 and is cut to 200.
    EXPECT_DOUBLE_EQ(AuthorProfileController::booksGridCoverHeight(1000), 200);
    EXPECT_DOUBLE_EQ(AuthorProfileController::booksGridCoverHeight(40), 110);
    EXPECT_DOUBLE_EQ(AuthorProfileController::booksGridCoverHeight(100), 135);
}

} // namespace
} // namespace author_profile_controller_test
