/*
 * Exercises the configuration that the shell makes for the video dubbing screen: script, font,
 * token and sign-in. It is made from the widget that opens the page, but that widget may be
 * deleted once the page is up, and sign-in then works through the page stored in config.page. A
 * sign-in goes from the configuration through a Forwarding object to the destinations the fixture
 * keeps, where the test sets the answer and reads the count. The parts are checked alone first,
 * then together under a real screen and controller with a fake job server.
 */
#include "app/controllers/navigation/destinations.h"
#include "app/shell/pages/video_dub_pages.h"
#include "app/storage/memory_store.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_controller.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_screen.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_task_store.h"
#include "tests/plugins/zelmora_video_translate_plugin/src/video_dub_controller_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_script_settings.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace video_dub_pages_test {
namespace {

// Answers sign-in as scripted.
struct SignInDestinations : Destinations {
    // True is a finished sign-in, false a guest, and nullopt a login closed without an answer.
    std::optional<bool> signInAnswer;
    int signIns = 0;
    // What signing in changes on the server's side.
    std::function<void()> whenSignedIn;
    // The other destinations finish at once and do nothing; the tests here look at sign-in alone.
    QCoro::Task<> openBookReader(BookModel) override { co_return; }
    QCoro::Task<> openBookDownload(BookModel) override { co_return; }
    QCoro::Task<> openSupportInbox() override { co_return; }
    QCoro::Task<> openSupportChat(std::optional<QString>) override { co_return; }
    QCoro::Task<> openArticleEditor() override { co_return; }
    QCoro::Task<> openBookshelf(BookshelfOpening) override { co_return; }
    QCoro::Task<> openArticle(ArticleModel) override { co_return; }
    QCoro::Task<> openSpecialArticles(QString, QList<ArticleModel>) override { co_return; }
    QCoro::Task<> openAuthorProfile(QString) override { co_return; }
    QCoro::Task<std::optional<bool>> openSignIn() override
    {
        ++signIns;
        // Runs before the answer is given, so a retry that follows the sign-in already meets the
        // changed server.
        if (whenSignedIn)
            whenSignedIn();
        const std::optional<bool> answer = signInAnswer;
        co_return answer;
    }
};

// Passes sign-in to the destinations the test keeps.
struct Forwarding : SignInDestinations {
    // Keeps a reference, so the target must outlive this object. The answer and the count to look
    // at are the target's.
    explicit Forwarding(SignInDestinations &target)
        : target(target)
    {
    }
    QCoro::Task<std::optional<bool>> openSignIn() override { return target.openSignIn(); }
    SignInDestinations &target;
};

class VideoDubPagesTest : public testing::Test {
protected:
    VideoDubPagesTest()
    {
        settings.zaze = true;
        // Must come before any configuration is made: the maker looks for settings above the
        // opener and throws when there are none.
        DisplaySettings::provide(&window, &settings);
        window.resize(400, 300);
    }

    // The dubbing page's configuration as its maker makes it for a page opened from `opener`.
    VideoDubConfig configOver(QWidget *opener)
    {
        // The token is read when the provider is called and not when the configuration is made, so
        // a test can change it between two sign-ins over the same configuration.
        return videoDubPages::videoDubConfig(
            opener,
            [this]() -> QCoro::Task<std::optional<QString>> {
                // The coroutine reaches the fixture through the lambda's capture, so the lambda
                // must stay alive while the coroutine runs.
                const std::optional<QString> given = token;
                co_return given;
            },
            [this](QWidget *) { return std::make_unique<Forwarding>(pages); });
    }

    FakeClock clock;
    QWidget window;
    FakeScriptSettings settings;
    SignInDestinations pages;
    std::optional<QString> token = u"t0k"_s;
};

TEST_F(VideoDubPagesTest, OpensTheScreenWithTheSettingsAboveIt)
{
    auto *opener = new QWidget(&window);
    VideoDubConfig config = configOver(opener);
    EXPECT_TRUE(config.isUsingZazeScript());
    EXPECT_TRUE(config.buildApiUrl(u"/api/VideoDub"_s).endsWith(u"/api/VideoDub"_s));
    EXPECT_EQ(runTask(clock, config.authTokenProvider()), u"t0k"_s);
    EXPECT_EQ(config.theme.titleFontFamily, u"VarureZedIvi"_s);
    EXPECT_TRUE(ZazeTextTransformer::containsZazeScript(config.localize(u"Сәлем"_s)));
    settings.zaze = false; // the screen follows the setting as it changes
    // A configuration that had copied the setting when it was made would still answer true here.
    EXPECT_FALSE(config.isUsingZazeScript());
    EXPECT_EQ(config.localize(u"Сәлем"_s), u"Сәлем"_s);
}

TEST_F(VideoDubPagesTest, SignInAnswersTrueOnlyWithAUsableToken)
{
    // A usable result needs both an answer of true and a token that is neither absent nor blank.
    // For example, blankToken signs in with true, but its token is two spaces, so the result is
    // false.
    const struct {
        const char *name;
        std::optional<bool> signedIn;
        std::optional<QString> token;
        bool usable;
    } rows[] = {
        {"signedIn", true, u"t0k"_s, true},
        {"loginClosed", std::nullopt, u"t0k"_s, false},
        {"guest", false, u"t0k"_s, false},
        {"blankToken", true, u"  "_s, false},
        {"noToken", true, std::nullopt, false},
    };
    auto *opener = new QWidget(&window);
    VideoDubConfig config = configOver(opener);
    // The page the configuration serves, as the dubbing screen sets it.
    auto *page = new QWidget(&window);
    *config.page = page;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pages.signInAnswer = row.signedIn;
        token = row.token;
        EXPECT_EQ(runTask(clock, config.onSignInRequired()), row.usable);
    }
    // The tools sheet takes the tile with it once the page is up: sign-in still works, through the page.
    delete opener;
    pages.signInAnswer = true;
    token = u"t0k"_s;
    EXPECT_TRUE(runTask(clock, config.onSignInRequired()));
    delete page;
    EXPECT_FALSE(runTask(clock, config.onSignInRequired())); // the page has gone
}

// Runs the whole screen twice, with the server asking for sign-in either at the readiness check or
// when the job is created. Both times the opener is already deleted, and one sign-in must be
// enough for the work to go on.
TEST_F(VideoDubPagesTest, ThePageSignsInAndSpeaksZazeAfterTheToolsSheetTookTheTile)
{
    const struct {
        const char *name;
        bool atUpload;
    } rows[] = {{"atReadiness", false}, {"atUpload", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pages.signIns = 0;
        auto *opener = new QWidget(&window);
        VideoDubConfig config = configOver(opener);

        // The page over its maker's configuration and a server that asks for sign-in.
        QTemporaryDir documents;
        // The folders and the dialogs are declared before the page and outlive it, since the page
        // is deleted at the end of each pass.
        QTemporaryDir temporary;
        FakeFileDialogs dialogs;
        auto client = std::make_unique<videoDubControllerTest::FakeJobClient>();
        // Taken before client is moved into the controller. Moving the pointer leaves the object
        // where it is, so the reference holds as long as the controller keeps the client.
        videoDubControllerTest::FakeJobClient &server = *client;
        server.voices = VideoDubVoices {u"Kore"_s, {{u"Kore"_s, u"Әйел дауысы"_s}}};
        // The row picks the one slot that gets the error: createError for atUpload, availableError
        // for atReadiness.
        const auto authRequired = std::make_exception_ptr(VideoDubAuthRequiredException());
        (row.atUpload ? server.createError : server.availableError) = authRequired;
        pages.signInAnswer = true;
        // Signing in clears both errors, so the retry goes through. The function refers to this
        // pass's server and may run only while that lives; each pass sets a new one.
        pages.whenSignedIn = [&server] {
            server.availableError = nullptr;
            server.createError = nullptr;
        };
        auto players = std::make_shared<FakeVideoPlayer::Log>();
        // The length has to be given, because the picked file holds just the word "video" and no
        // real media.
        players->duration = std::chrono::seconds(12);
        // The controller gets the same sign-in function as the configuration holds, so its
        // requests take the path under test. The page is a child of the window, where the settings
        // are, and not of the opener.
        auto *page = new VideoDubScreen(config,
            std::make_unique<VideoDubController>(VideoDubController::Dependencies {std::move(client),
                std::make_unique<videoDubControllerTest::FakeMedia>(),
                std::make_unique<VideoDubTaskStore>(std::make_shared<MemoryStore>()), dialogs,
                FakeVideoPlayer::factory(players), clock, documents.path(), temporary.path(), config.onSignInRequired}),
            &window);
        // Records a request to leave the page; a finished sign-in must not cause one.
        bool left = false;
        page->controller().setLeave([&left] { left = true; });
        delete opener; // the tools sheet goes as the page comes above it

        page->controller().open();
        runTask(clock, page->controller().initializeServer());
        if (row.atUpload) {
            const QString picked = temporary.filePath(u"picked/lesson.mp4"_s);
            videoDubControllerTest::writeFile(picked, "video");
            // Queued before pickVideo is run, so that the dialog has its answer ready.
            dialogs.answers.push_back({picked});
            runTask(clock, page->controller().pickVideo());
            runTask(clock, page->controller().start());
        }
        // One event can queue another, so several rounds run before the page is checked.
        for (int pass = 0; pass < 20; ++pass)
            runPendingEvents();
        // Exactly one: the retry after the sign-in must not ask again.
        EXPECT_EQ(pages.signIns, 1);
        EXPECT_FALSE(left);
        EXPECT_TRUE(page->controller().serverReady());
        if (row.atUpload) {
            ASSERT_TRUE(page->controller().videoPath());
            EXPECT_TRUE(QFileInfo::exists(*page->controller().videoPath()));
        }

        // Every text in the reader's script, the server's voice labels too.
        for (const QLabel *label : page->findChildren<QLabel *>()) {
            // The window is not shown in this test, so isVisible() would be false for every label
            // and the check would test nothing. isVisibleTo asks whether the label would show if
            // the page did.
            if (label->isVisibleTo(page)) {
                EXPECT_FALSE(ZazeTextTransformer::containsCyrillic(label->text())) << label->text().toStdString();
            }
        }
        // The script toggle shows the other script's letter by design.
        for (const QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
            if (button->objectName() != u"video-dub-script-toggle"_s) {
                EXPECT_FALSE(ZazeTextTransformer::containsCyrillic(button->text())) << button->text().toStdString();
            }
        }
        auto *voices = page->findChild<QComboBox *>(u"video-dub-voice"_s);
        ASSERT_TRUE(voices);
        // The server's label was given in Cyrillic above; texts in the combo box are not covered
        // by the label and button loops.
        EXPECT_TRUE(ZazeTextTransformer::containsZazeScript(voices->itemText(0)));
        // Deleted while the dialogs, the folders and the flag its controller refers to are still
        // in scope.
        delete page;
    }
}

TEST_F(VideoDubPagesTest, NoConfigurationWithoutSettingsAboveTheOpener)
{
    QWidget alone;
    // The widget has no parent and no settings of its own, so the failure comes while the
    // configuration is made and not at its first use.
    EXPECT_THROW(configOver(&alone), std::runtime_error);
}

} // namespace
} // namespace video_dub_pages_test
