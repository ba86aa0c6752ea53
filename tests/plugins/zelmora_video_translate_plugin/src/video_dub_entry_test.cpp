#include "app/controllers/navigation/destinations.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_entry.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_screen.h"
#include "tests/plugins/zelmora_video_translate_plugin/src/video_dub_controller_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace video_dub_entry_test {
namespace {

class ZazeSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return zaze; }
    bool isLoaded() const override { return true; }
    bool zaze = true;
};

// Answers sign-in as scripted and keeps the dubbing configuration it was asked to open with.
struct DubDestinations : Destinations {
    std::optional<bool> signInAnswer;
    int signIns = 0;
    // What signing in changes on the server's side.
    std::function<void()> whenSignedIn;
    std::optional<VideoDubConfig> opened;
    bool failOpening = false;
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
        if (whenSignedIn)
            whenSignedIn();
        const std::optional<bool> answer = signInAnswer;
        co_return answer;
    }
    QCoro::Task<> openVideoDub(VideoDubConfig config) override
    {
        if (failOpening)
            throw std::runtime_error("no page");
        opened = std::move(config);
        co_return;
    }
};

// Passes every call to the destinations the test keeps.
struct Forwarding : DubDestinations {
    explicit Forwarding(DubDestinations &target)
        : target(target)
    {
    }
    QCoro::Task<std::optional<bool>> openSignIn() override { return target.openSignIn(); }
    QCoro::Task<> openVideoDub(VideoDubConfig config) override { return target.openVideoDub(std::move(config)); }
    DubDestinations &target;
};

class VideoDubEntryTest : public testing::Test {
protected:
    VideoDubEntryTest()
    {
        SnackBarHost::setClock(&clock);
        DisplaySettings::provide(&window, &settings);
        window.resize(400, 300);
    }
    ~VideoDubEntryTest() override { SnackBarHost::setClock(nullptr); }

    VideoDubEntry *tile()
    {
        return buildVideoDubEntry(
            [this]() -> QCoro::Task<std::optional<QString>> {
                const std::optional<QString> given = token;
                co_return given;
            },
            [this](QWidget *) { return std::make_unique<Forwarding>(pages); }, &window);
    }

    FakeClock clock;
    QWidget window;
    ZazeSettings settings;
    DubDestinations pages;
    std::optional<QString> token = u"t0k"_s;
};

TEST_F(VideoDubEntryTest, OpensTheScreenWithTheSettingsAboveIt)
{
    VideoDubEntry *entry = tile();
    runTask(clock, entry->open());
    ASSERT_TRUE(pages.opened);
    EXPECT_TRUE(pages.opened->isUsingZazeScript());
    EXPECT_TRUE(pages.opened->buildApiUrl(u"/api/VideoDub"_s).endsWith(u"/api/VideoDub"_s));
    EXPECT_EQ(runTask(clock, pages.opened->authTokenProvider()), u"t0k"_s);
    EXPECT_EQ(pages.opened->theme.titleFontFamily, u"VarureZedIvi"_s);
    EXPECT_TRUE(ZazeTextTransformer::containsZazeScript(pages.opened->localize(u"Сәлем"_s)));
    settings.zaze = false; // the screen follows the setting as it changes
    EXPECT_FALSE(pages.opened->isUsingZazeScript());
    EXPECT_EQ(pages.opened->localize(u"Сәлем"_s), u"Сәлем"_s);
}

TEST_F(VideoDubEntryTest, SignInAnswersTrueOnlyWithAUsableToken)
{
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
    VideoDubEntry *entry = tile();
    runTask(clock, entry->open());
    ASSERT_TRUE(pages.opened);
    // The page the configuration serves, as the dubbing screen sets it.
    auto *page = new QWidget(&window);
    *pages.opened->page = page;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pages.signInAnswer = row.signedIn;
        token = row.token;
        EXPECT_EQ(runTask(clock, pages.opened->onSignInRequired()), row.usable);
    }
    // The tools sheet takes the tile with it once the page is up: sign-in still works, through the page.
    delete entry;
    pages.signInAnswer = true;
    token = u"t0k"_s;
    EXPECT_TRUE(runTask(clock, pages.opened->onSignInRequired()));
    delete page;
    EXPECT_FALSE(runTask(clock, pages.opened->onSignInRequired())); // the page has gone
}

TEST_F(VideoDubEntryTest, ThePageSignsInAndSpeaksZazeAfterTheToolsSheetTookTheTile)
{
    const struct {
        const char *name;
        bool atUpload;
    } rows[] = {{"atReadiness", false}, {"atUpload", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pages.opened.reset();
        pages.signIns = 0;
        VideoDubEntry *entry = tile();
        runTask(clock, entry->open());
        ASSERT_TRUE(pages.opened);

        // The page as its maker builds it from the tile's configuration, over a server that asks for sign-in.
        QTemporaryDir documents;
        QTemporaryDir temporary;
        FakeFileDialogs dialogs;
        auto client = std::make_unique<videoDubControllerTest::FakeJobClient>();
        videoDubControllerTest::FakeJobClient &server = *client;
        server.voices = VideoDubVoices {u"Kore"_s, {{u"Kore"_s, u"Әйел дауысы"_s}}};
        const auto authRequired = std::make_exception_ptr(VideoDubAuthRequiredException());
        (row.atUpload ? server.createError : server.availableError) = authRequired;
        pages.signInAnswer = true;
        pages.whenSignedIn = [&server] {
            server.availableError = nullptr;
            server.createError = nullptr;
        };
        auto players = std::make_shared<FakeVideoPlayer::Log>();
        players->duration = std::chrono::seconds(12);
        auto *page = new VideoDubScreen(*pages.opened,
            std::make_unique<VideoDubController>(VideoDubController::Dependencies {std::move(client),
                std::make_unique<videoDubControllerTest::FakeMedia>(),
                std::make_unique<VideoDubTaskStore>(std::make_shared<MemoryStore>()), dialogs,
                FakeVideoPlayer::factory(players), clock, documents.path(), temporary.path(),
                pages.opened->onSignInRequired}),
            &window);
        bool left = false;
        page->controller().setLeave([&left] { left = true; });
        delete entry; // the tools sheet goes as the page comes above it

        page->controller().open();
        runTask(clock, page->controller().initializeServer());
        if (row.atUpload) {
            const QString picked = temporary.filePath(u"picked/lesson.mp4"_s);
            videoDubControllerTest::writeFile(picked, "video");
            dialogs.answers.push_back({picked});
            runTask(clock, page->controller().pickVideo());
            runTask(clock, page->controller().start());
        }
        for (int pass = 0; pass < 20; ++pass)
            runPendingEvents();
        EXPECT_EQ(pages.signIns, 1);
        EXPECT_FALSE(left);
        EXPECT_TRUE(page->controller().serverReady());
        if (row.atUpload) {
            ASSERT_TRUE(page->controller().videoPath());
            EXPECT_TRUE(QFileInfo::exists(*page->controller().videoPath()));
        }

        // Every text in the reader's script, the server's voice labels too.
        for (const QLabel *label : page->findChildren<QLabel *>()) {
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
        EXPECT_TRUE(ZazeTextTransformer::containsZazeScript(voices->itemText(0)));
        delete page;
    }
}

TEST_F(VideoDubEntryTest, SaysSoWhenThePageCannotBeMade)
{
    pages.failOpening = true;
    VideoDubEntry *entry = tile();
    runTask(clock, entry->open());
    SnackBar *shown = SnackBarHost::of(&window)->current();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->content().message, u"Видео модулін ашу сәтсіз"_s);
    EXPECT_EQ(shown->content().duration, std::chrono::milliseconds(4000));
    EXPECT_FALSE(pages.opened);

    // Without settings above it the configuration cannot be made either.
    QWidget alone;
    VideoDubEntry *orphan = buildVideoDubEntry(
        {}, [this](QWidget *) { return std::make_unique<Forwarding>(pages); }, &alone);
    pages.failOpening = false;
    runTask(clock, orphan->open());
    EXPECT_FALSE(pages.opened);
    EXPECT_TRUE(SnackBarHost::of(&alone)->current());
}

} // namespace
} // namespace video_dub_entry_test
