#include "app/controllers/navigation/destinations.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_entry.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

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
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pages.signInAnswer = row.signedIn;
        token = row.token;
        EXPECT_EQ(runTask(clock, pages.opened->onSignInRequired()), row.usable);
    }
    delete entry;
    pages.signInAnswer = true;
    token = u"t0k"_s;
    EXPECT_FALSE(runTask(clock, pages.opened->onSignInRequired())); // the tile has gone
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
