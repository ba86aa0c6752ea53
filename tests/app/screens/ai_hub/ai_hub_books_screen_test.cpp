/*
 * Tests the book translation mode of the AI hub, both as reached through the home page and as a
 * widget on its own. The fixture builds a home page whose AI tab is a real hub over fake HTTP
 * clients, and opens that tab so the hub exists before a test begins. Signing in or out is done by
 * changing the user in the controller's state, which the open sheet and the mode have to follow.
 * Pending work runs on the fixture's clock, so a test calls settle() after a click before it looks
 * at the result.
 */
#include "app/screens/ai_hub/ai_hub_screen.h"
#include "app/screens/home/home_page.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/ai_hub/ai_book_translation_service.h"
#include "app/widgets/ai_hub/ai_book_translation_mode.h"
#include "app/widgets/home/home_root_nav_item.h"
#include "app/widgets/home/home_root_navigation_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/session_stand_in.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ai_hub_books_screen_test {
namespace {

// The AI tab of a home page, its hub over scripted wires.
class AiHubBooksScreenTest : public testing::Test, public SessionStandIn {
protected:
    AiHubBooksScreenTest()
    {
        // The snack bar clock is shared by the whole program, so it is replaced before any page is
        // built and put back in the destructor.
        SnackBarHost::setClock(&clock);
        // The capabilities request fails from the start, so the tests run without any capabilities
        // from the server.
        assistantWire.answer("GET", u"/api/ai-assistant/capabilities"_s, FakeHttpAnswer::status(503));
        HomePage::Services services;
        services.aiHubTab = [this](HomePage::AiHubTabInputs inputs) { return makeHub(inputs); };
        page = std::make_unique<HomePage>(clock, services);
        page->resize(480, 800);
        page->show();
        // Selecting the tab as a user would is what leaves the hub pointer filled for the tests.
        page->navigationBar()->item(HomeRootTab::Ai)->click();
        settle();
    }
    ~AiHubBooksScreenTest() override
    {
        // The page goes first, while the wires, the user service and the clock it works with still
        // exist. The shared snack bar clock is restored last; left alone it would point at a
        // destroyed object.
        page.reset();
        clock.runOut();
        SnackBarHost::setClock(&programClock());
    }

    // Builds the hub for the tab and remembers it. The assistant and the books get separate wires,
    // so a test can look at book requests without the assistant's traffic among them.
    QWidget *makeHub(HomePage::AiHubTabInputs inputs)
    {
        auto services = std::make_shared<AiHubServices>();
        services->users = hubUsers.get();
        services->assistant
            = std::make_unique<AiAssistantService>(AiAssistantService::Context {{api, region, deviceIds, clock}},
                chainOver(std::make_unique<SharedHttpClient>(assistantWire)), *services->users);
        services->books = std::make_unique<AiBookTranslationService>(*services->users,
            AiBookTranslationService::Context {{api, region, deviceIds, clock}, &tokens},
            chainOver(std::make_unique<SharedHttpClient>(wire)), std::make_unique<SharedHttpClient>(wire));
        AiHubScreen::Parts parts;
        parts.hub.clock = &clock;
        parts.hub.services = services;
        parts.hub.imageDownloads = &assistantWire;
        auto *screen = new AiHubScreen(std::move(parts), inputs.isActive, inputs.bottomInset, inputs.parent);
        screen->start();
        hub = screen;
        return screen;
    }

    // Advances by zero time, so work that is due now runs while the clock stands still. It takes
    // ten rounds because finished work can queue a further step.
    void settle()
    {
        for (int round = 0; round < 10; ++round)
            clock.advance(0ms);
    }

    // Puts a user straight into the hub's state, so no login request is needed and the views react
    // as they do to any other state change.
    void signIn()
    {
        hub->controller().updateState([](AiHubState &state) {
            UserModel user;
            user.id = u"u1"_s;
            state.user = user;
        });
    }

    QWidget *sheet() const { return hub->openSheet(); }
    // Gives an empty string both when no sheet is open and when the sheet has no title, so callers
    // can compare without checking for null.
    QString sheetTitle() const
    {
        auto *title = sheet() ? sheet()->findChild<ZazeText *>(u"ai-hub-sheet-title"_s) : nullptr;
        return title ? title->sourceText() : QString();
    }
    void openTools()
    {
        hub->findChild<QToolButton *>(u"ai-chat-tools"_s)->click();
        settle();
    }

    // Declared before the service that uses it, and both before the page, because members are
    // destroyed in reverse order and the hub keeps a plain pointer to the service.
    FakeHttpClient userWire;
    // The owner's user service, which the hub borrows.
    std::unique_ptr<UserService> hubUsers = userServiceOver(userWire);
    FakeHttpClient assistantWire;
    FakeHttpClient wire;
    std::unique_ptr<HomePage> page;
    // The widget tree owns the hub. The guarded pointer becomes null with it, which is why the
    // test asserts it before use.
    QPointer<AiHubScreen> hub;
};

TEST_F(AiHubBooksScreenTest, TheToolsEntryOpensTheModeForSignedInUsersOnly)
{
    ASSERT_TRUE(hub);
    openTools();
    ASSERT_EQ(sheetTitle(), u"Құралдар"_s);
    EXPECT_FALSE(sheet()->findChild<QPushButton *>(u"ai-chat-books"_s)) << "a guest sees no entry";
    // Opening the tools as a guest must not ask the server about books.
    EXPECT_TRUE(wire.requests().empty());

    signIn();
    auto *entry = sheet()->findChild<QPushButton *>(u"ai-chat-books"_s);
    ASSERT_TRUE(entry) << "the open sheet follows the sign-in";
    // Scripted before the click, since entering the mode is what loads the jobs.
    wire.answer("GET", u"/api/ai-assistant/book-translations"_s,
        FakeHttpAnswer::json(R"([{"id":"1","status":"queued","title":"Абай жолы"}])"));
    entry->click();
    settle();
    EXPECT_EQ(sheetTitle(), u"Кітап аудармасы"_s);
    auto *mode = sheet()->findChild<AiBookTranslationMode *>();
    ASSERT_TRUE(mode);
    EXPECT_FALSE(wire.requests("GET", u"/api/ai-assistant/book-topics"_s).empty());
    ASSERT_EQ(hub->controller().state().bookJobs.size(), 1);
    // The one loaded job is still queued, so the hub has to go on asking for its progress.
    EXPECT_TRUE(hub->controller().isPollingBookJobs());
    EXPECT_EQ(mode->findChild<QWidget *>(u"ai-book-running"_s)->findChildren<ZazeText *>().size() > 2, true);
    auto *topics = mode->findChild<QWidget *>(u"ai-book-topics"_s);
    ASSERT_TRUE(topics) << "the built-in topics";

    // Typing goes into the hub's state and the same input stays, so it keeps its focus.
    QPointer<QLineEdit> search = mode->findChild<QLineEdit *>(u"ai-book-search"_s);
    search->setText(u"Абай"_s);
    settle();
    EXPECT_EQ(hub->controller().state().bookSearchInput, u"Абай"_s);
    // Compares identity, not text. Had the sheet been rebuilt, the old input would be gone and its
    // guarded pointer null, while the lookup would find a different object.
    EXPECT_EQ(sheet()->findChild<QLineEdit *>(u"ai-book-search"_s), search.data());
}

TEST_F(AiHubBooksScreenTest, TheModeShowsRunningAndFinishedJobsAndClosesForGuests)
{
    signIn();
    // Placed directly over the hub's controller without a sheet. As a local it is destroyed before
    // the fixture's page and the controller it refers to.
    AiBookTranslationMode mode(hub->controller(), nullptr);
    // Makes a job with the least the tiles need; id "r" gets the title "Кітап r".
    const auto made = [](const char *id, const char *status) {
        AiBookTranslationJob job;
        job.id = QString::fromLatin1(id);
        job.status = QString::fromLatin1(status);
        job.sourceTitle = u"Кітап "_s + job.id.value();
        return job;
    };
    // The checks follow with no settle() in between, so the mode has to take over the new state
    // within this call.
    hub->controller().updateState([&](AiHubState &state) {
        state.bookJobs = {made("r", "processing"), made("d", "done"), made("f", "failed"), made("x", "paused")};
        state.bookJobsError = u"Кітап job тізімі жүктелмеді"_s;
    });
    // Counts the job tiles in a section, which must exist. The pattern is anchored at both ends,
    // so "ai-book-job-0" counts but a longer name that starts the same way does not.
    const auto tiles = [&mode](const char *section) {
        return mode.findChild<QWidget *>(QString::fromLatin1(section))
            ->findChildren<QWidget *>(QRegularExpression(u"^ai-book-job-\\d+$"_s))
            .size();
    };
    // Four jobs go in and each section shows one tile, so having a job in the state is not enough
    // to get it listed; its status decides.
    EXPECT_EQ(tiles("ai-book-running"), 1);
    EXPECT_EQ(tiles("ai-book-finished"), 1);
    EXPECT_TRUE(mode.findChild<QWidget *>(u"ai-book-jobs-error"_s));
    // The mode itself is never shown here, so visibility is asked relative to it; isVisible()
    // would be false for everything inside.
    EXPECT_FALSE(mode.findChild<QWidget *>(u"ai-book-closed"_s)->isVisibleTo(&mode));

    // Signing out while the mode is open must swap the form for the closed notice in the same
    // widget.
    hub->controller().updateState([](AiHubState &state) { state.user.reset(); });
    EXPECT_TRUE(mode.findChild<QWidget *>(u"ai-book-closed"_s)->isVisibleTo(&mode));
    EXPECT_FALSE(mode.findChild<QWidget *>(u"ai-book-form"_s)->isVisibleTo(&mode));
}

} // namespace
} // namespace ai_hub_books_screen_test
