/*
 * Drives a whole HomePage on a fake clock and checks its start-up queue, update card, tabs,
 * navigation bar and scroll handling. The page's work waits for its first frame, so the tests show
 * the page, call grab() to paint it and then advance the clock until the step in question has run.
 * FakeUpdates answers the update check after a second, which gives tests a moment in which the
 * check is pending. Services are passed in as factories, so counters and captured arguments show
 * when the page asks for them.
 */
#include "app/screens/home/home_discovery_view.h"
#include "app/screens/home/home_page.h"
#include "app/screens/profile/profile_screen.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/services/support/official_contact_service.h"
#include "app/shell/pages/profile_pages.h"
#include "app/theme/display_settings.h"
#include "app/widgets/home/home_root_nav_item.h"
#include "app/widgets/home/home_root_navigation_bar.h"
#include "app/widgets/update/update_notification.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_profile_sources.h"
#include "tests/support/fake_reading_reminder_device.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"
#include "tests/support/session_stand_in.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace home_page_test {
namespace {

// Update services whose answers take a second of the fake clock.
struct FakeUpdates {
    FakeClock &clock;
    // Empty means that no update was found.
    std::optional<UpdateInfo> answer;
    int checks = 0;
    QList<UpdateInfo> dismissed;
    QList<UpdateInfo> launched;

    // The actions call member coroutines: a capturing lambda coroutine would read its captures from the lambda,
    // which dies with the page while a check still waits.
    HomeUpdateController::Actions actions()
    {
        HomeUpdateController::Actions actions;
        actions.check = [this](bool) { return check(); };
        actions.dismiss = [this](UpdateInfo info) { return dismiss(std::move(info)); };
        actions.launch = [this](const UpdateInfo &info) { launched.append(info); };
        return actions;
    }

    QCoro::Task<std::optional<UpdateInfo>> check()
    {
        // Counted before the delay, so a test can see that a check has started while its answer is
        // still a second away.
        ++checks;
        co_await clock.delay(1s);
        const std::optional<UpdateInfo> result = answer; // co_return would move out of the member
        co_return result;
    }

    // Takes the update by value: the copy lives in the coroutine through the delay, whatever
    // happens to the caller's one. The entry appears in dismissed a second after the call.
    QCoro::Task<> dismiss(UpdateInfo info)
    {
        co_await clock.delay(1s);
        dismissed.append(info);
    }
};

// Two calls with the same flag give equal values, so tests can compare what was launched or
// dismissed with a new release().
UpdateInfo release(bool forced)
{
    return {.version = u"2.0.0"_s,
        .buildNumber = 7,
        .releaseNotes = u"## Fixed\n- Crash on start"_s,
        .isForceUpdate = forced,
        .sha256 = u"ab"_s};
}

// Sends the events straight to the target without Qt's search for the widget under the mouse. A
// test about covered widgets must therefore find the target with childAt() first.
void click(QWidget *target, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    // The last button argument is empty because no button is held any more once the left one is
    // released.
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

class HomePageTest : public testing::Test {
protected:
    // Runs the page's start-up queue until the update check has started ("app-update" follows the local steps and
    // the first refresh's loads).
    void runUntilChecked(int checks = 1)
    {
        // Gives up after 1000 steps of 10 ms, ten seconds of fake time, so a check that never
        // starts fails the test instead of hanging it. The small steps stop soon after the start,
        // well before the one-second answer.
        for (int step = 0; step < 1000 && updates.checks < checks; ++step)
            clock.advance(10ms);
    }
    // Shows the page and lets its first frame pass; the check then runs to its answer.
    void showAndAnswer(HomePage &page)
    {
        page.resize(480, 800);
        page.show();
        // Painting into a pixmap counts as the first frame, which the start-up queue waits for.
        page.grab();
        runUntilChecked();
        // The length of the delay in FakeUpdates::check, so the answer has arrived when this
        // returns.
        clock.advance(1s);
    }
    static void openTab(HomePage &page, HomeRootTab tab) { page.navigationBar()->item(tab)->click(); }

    // Declared before updates, which refers to it. The pages are locals of the tests, so they are
    // gone before either member.
    FakeClock clock;
    FakeUpdates updates {clock};
};

TEST_F(HomePageTest, ChecksOnceInTheStartUpQueueAndLaysTheCardOverTheBottom)
{
    updates.answer = release(false);
    HomePage page(clock, {updates.actions()});
    page.resize(480, 800);
    page.show();
    // Showing the page is not enough: without a painted frame the queue has not begun.
    EXPECT_EQ(updates.checks, 0);
    page.grab();
    runUntilChecked();
    EXPECT_EQ(updates.checks, 1);
    EXPECT_TRUE(page.updates()->checkingForUpdates());
    runTask(clock, page.updates()->checkForUpdates());
    EXPECT_EQ(updates.checks, 1) << "a check while one runs does nothing";

    clock.advance(1s);
    UpdateNotification *card = page.updateCard();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(page.updates()->checkingForUpdates());
    EXPECT_TRUE(card->isVisible());
    // The card keeps 16 px at the sides and 24 px below. QRect's right() and bottom() name the
    // last pixel inside, hence the extra 1: 480 - 16 - 1 = 463 and 800 - 24 - 1 = 775.
    EXPECT_EQ(card->geometry().left(), 16);
    EXPECT_EQ(card->geometry().right(), 480 - 16 - 1);
    EXPECT_EQ(card->geometry().bottom(), 800 - 24 - 1);
    // An update that is not forced leaves the page usable, so the scrim stays hidden.
    EXPECT_FALSE(page.findChild<QWidget *>(u"update-scrim"_s)->isVisible());
    page.grab();
    clock.advance(10s);
    EXPECT_EQ(updates.checks, 1) << "later frames start no check";

    card->findChild<QAbstractButton *>(u"update-now"_s)->click();
    EXPECT_EQ(updates.launched, QList<UpdateInfo> {release(false)});
}

TEST_F(HomePageTest, UpdateNowRunsTheDesktopUpdateWithTheFoundRelease)
{
    updates.answer = release(false);
    HomeUpdateController::Actions actions = updates.actions();
    // With no launch action the page falls back to the desktop steps passed beside the actions.
    actions.launch = nullptr;
    QList<UpdateInfo> downloaded;
    DesktopUpdateLaunch::Steps steps {
        [&downloaded](UpdateInfo info, std::function<void(double)>) -> QCoro::Task<std::optional<QString>> {
            downloaded.append(info);
            // No file ends the update after the download step, so the install step is not reached.
            co_return std::nullopt;
        },
        [] {},
        [](QString) -> QCoro::Task<bool> { co_return false; },
    };
    HomePage page(clock, {actions, steps});
    showAndAnswer(page);

    page.updateCard()->findChild<QAbstractButton *>(u"update-now"_s)->click();
    // Lets work that is due at the present moment run without moving the time.
    clock.advance(0ms);

    EXPECT_EQ(downloaded, QList<UpdateInfo> {release(false)});
}

TEST_F(HomePageTest, NothingFoundShowsNoCard)
{
    HomePage page(clock, {updates.actions()});
    showAndAnswer(page);
    EXPECT_EQ(page.updateCard(), nullptr);
    EXPECT_FALSE(page.updates()->updateInfo().has_value());
}

TEST_F(HomePageTest, DismissingHidesTheCardAtOnceAndRecordsTheUpdateAfterwards)
{
    updates.answer = release(false);
    HomePage page(clock, {updates.actions()});
    showAndAnswer(page);
    ASSERT_NE(page.updateCard(), nullptr);

    page.updateCard()->findChild<QAbstractButton *>(u"update-close"_s)->click();
    // No event loop runs here, so objects given to deleteLater() are destroyed only when this
    // event type is sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page.updateCard(), nullptr);
    // The card goes at the click, while the record takes the fake's one-second delay.
    EXPECT_TRUE(updates.dismissed.isEmpty()) << "not awaited";
    clock.advance(1s);
    EXPECT_EQ(updates.dismissed, QList<UpdateInfo> {release(false)});
}

TEST_F(HomePageTest, AForcedUpdateCoversThePageAndOnlyTheCardTakesInput)
{
    updates.answer = release(true);
    HomePage page(clock, {updates.actions()});
    auto *probe = new QPushButton(u"probe"_s, page.findChild<QWidget *>(u"home-content"_s));
    // Covers the upper 400 px of the content, so the point (240, 100) lies on it. Added before the
    // page is shown, it becomes visible together with its parent.
    probe->setGeometry(0, 0, 480, 400);
    int probeClicks = 0;
    QObject::connect(probe, &QPushButton::clicked, [&] { ++probeClicks; });
    showAndAnswer(page);

    UpdateNotification *card = page.updateCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QWidget *>(u"update-close"_s), nullptr);
    EXPECT_EQ(card->findChild<QWidget *>(u"update-later"_s), nullptr);
    QWidget *scrim = page.findChild<QWidget *>(u"update-scrim"_s);
    EXPECT_TRUE(scrim->isVisible());
    EXPECT_EQ(scrim->geometry(), page.rect());

    const QPoint onProbe(240, 100);
    QWidget *hit = page.childAt(onProbe);
    // childAt() returns the topmost child at the point, so getting the scrim means the button
    // beneath is covered.
    EXPECT_EQ(hit, scrim);
    // The point is in page coordinates and has to be mapped into the widget that receives the
    // click.
    click(hit, hit->mapFrom(&page, onProbe));
    EXPECT_EQ(probeClicks, 0);

    auto *now = card->findChild<QAbstractButton *>(u"update-now"_s);
    const QPoint onNow = now->mapTo(&page, now->rect().center());
    // Here the card's own button is on top, so the card stands above the scrim.
    EXPECT_EQ(page.childAt(onNow), now);
    click(now, now->rect().center());
    EXPECT_EQ(updates.launched.size(), 1);

    // The card has no close or later button, so the dismissal is called directly: the refusal must
    // not depend on the buttons being absent.
    page.updates()->dismissUpdateNotification();
    clock.advance(1s);
    EXPECT_EQ(page.updateCard(), card) << "a forced update cannot be dismissed";
    EXPECT_TRUE(updates.dismissed.isEmpty());
}

TEST_F(HomePageTest, AnAnswerAfterThePageIsGoneIsDropped)
{
    updates.answer = release(false);
    auto page = std::make_unique<HomePage>(clock, HomePage::Services {updates.actions()});
    page->resize(480, 800);
    page->show();
    page->grab();
    runUntilChecked();
    ASSERT_EQ(updates.checks, 1);
    // Destroys the page while the check waits. The waiting coroutine belongs to updates, which
    // outlives the page, so the clock still resumes it.
    page.reset();
    clock.advance(1s); // the answer comes to nobody
    EXPECT_EQ(updates.checks, 1);
}

// Fixed fault: a page closed before its first frame left the start-up's frame wait, and its coroutines, behind.
TEST_F(HomePageTest, APageGoneBeforeItsFirstFrameLeavesNoWaitBehind)
{
    auto page = std::make_unique<HomePage>(clock);
    ASSERT_GT(clock.pendingTimerCount(), 0) << "the start-up waits for the first frame";
    page.reset();
    // Any timer left on the clock could later resume a coroutine of the destroyed page, so the
    // count must fall back to zero.
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST_F(HomePageTest, APageWithoutUpdateServicesChecksNothing)
{
    HomePage page(clock);
    page.resize(480, 800);
    page.show();
    page.grab();
    // As long as runUntilChecked() would wait, so a check would have had time to start.
    clock.advance(10s);
    EXPECT_EQ(page.updates(), nullptr);
    EXPECT_EQ(page.updateCard(), nullptr);
}

} // namespace
TEST(HomePageOfficialContact, IsFetchedOnceAfterTheFirstFrameIntoTheStoredCopy)
{
    SessionStandIn session;
    FakeHttpClient http;
    const QByteArray body = R"({"organizationName":"Zelmora"})";
    http.answer("GET", u"/api/OfficialContact"_s, FakeHttpAnswer::json(body));
    HomePage::Services services;
    // A factory, so the service is made when the queue reaches it. It refers to session and http,
    // which are declared before the page and so outlive it.
    services.officialContact = [&session, &http] {
        return std::make_unique<OfficialContactService>(
            OfficialContactService::Context {session.api, session.clock, session.preferences,
                [&http] { return std::make_unique<SharedHttpClient>(http); }},
            session.userServiceOver(http));
    };
    HomePage page(session.clock, std::move(services));
    page.resize(480, 800);
    page.show();
    // Shown but not yet painted: no request may have gone out.
    EXPECT_TRUE(http.requests().empty());
    page.grab();
    // "contacts" runs in the start-up queue after the local steps, the first refresh and the update check.
    runTask(session.clock, session.clock.delay(10s));
    // A second frame and ten more seconds give the page a chance to fetch again; the count below
    // must still be one.
    page.grab();
    runTask(session.clock, session.clock.delay(10s));
    EXPECT_EQ(http.requests("GET", u"/api/OfficialContact"_s).size(), 1u);
    // The stored copy is the answer's text unchanged, not a form written out again after parsing.
    EXPECT_EQ(session.preferences->getString(OfficialContactService::kCacheKey), QString::fromUtf8(body));
}

TEST_F(HomePageTest, TheProfileTabIsBuiltOnItsFirstVisitAndKept)
{
    // Counts how often the page asks for the profile sources. Coming back to the tab must neither
    // ask again nor replace the screen.
    int made = 0;
    HomePage::Services services;
    services.profileTab = profilePages::makeProfileTab;
    services.profile = [&made] {
        ++made;
        return fakeProfileSources({fakeProfileUser()});
    };
    HomePage page(clock, services);
    EXPECT_EQ(page.profileTab(), nullptr);
    openTab(page, HomeRootTab::Profile);
    auto *profile = qobject_cast<ProfileScreen *>(page.profileTab());
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->controller().isSignedIn());
    EXPECT_NE(profile->findChild<QWidget *>(u"profile-menu"_s), nullptr);
    openTab(page, HomeRootTab::Home);
    openTab(page, HomeRootTab::Profile);
    EXPECT_EQ(page.profileTab(), profile);
    EXPECT_EQ(made, 1);
    // The temporary ways in are gone: sign-in and settings live in the profile tab.
    EXPECT_EQ(page.findChild<QWidget *>(u"home-sign-in"_s), nullptr);
    EXPECT_EQ(page.findChild<QWidget *>(u"home-settings"_s), nullptr);
}

TEST_F(HomePageTest, AGuestsProfileShowsTheSignInPromptAndTheVersionCard)
{
    HomePage::Services services;
    services.profileTab = profilePages::makeProfileTab;
    // No user among the sources makes the visitor a guest.
    services.profile = [] { return fakeProfileSources({}); };
    HomePage page(clock, services);
    openTab(page, HomeRootTab::Profile);
    auto *profile = qobject_cast<ProfileScreen *>(page.profileTab());
    ASSERT_NE(profile, nullptr);
    EXPECT_NE(profile->findChild<QWidget *>(u"profile-login-prompt"_s), nullptr);
    EXPECT_EQ(profile->findChild<QWidget *>(u"profile-menu"_s), nullptr);
    auto *title = profile->findChild<QLabel *>(u"profile-version-title"_s);
    ASSERT_NE(title, nullptr);
    // Only the end is compared: the version, then the build number in brackets. The words before
    // it are left open.
    EXPECT_TRUE(title->text().endsWith(u"v1.4.2 (57)"_s));
}

QCoro::Task<QList<BookContinueReadingEntry>> noBooksToContinue(QString)
{
    co_return QList<BookContinueReadingEntry>();
}

TEST_F(HomePageTest, ASignedInProfileShowsTheReadingReminderPanelBelowTheSupportPlace)
{
    // One service serves both rows and is declared outside the loop, so it outlives the pages that
    // refer to it.
    ReadingReminderService reminders({clock, std::make_shared<ScriptedKvStore>(), noBooksToContinue,
        std::make_shared<FakeReadingReminderDevice>(clock)});
    const struct {
        const char *name;
        std::optional<UserModel> user;
        bool shown;
    } rows[] = {{"signedIn", fakeProfileUser(), true}, {"guest", std::nullopt, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HomePage::Services services;
        services.profileTab = profilePages::makeProfileTab;
        services.profile = [&row] { return fakeProfileSources({row.user}); };
        services.readingReminders = [&reminders]() -> ReadingReminderService & { return reminders; };
        HomePage page(clock, services);
        openTab(page, HomeRootTab::Profile);
        // Runs what the opened tab has made due at this moment, before the column is searched.
        clock.advance(0ms);
        QWidget *column = page.profileTab()->findChild<QWidget *>(u"profile-column"_s);
        ASSERT_NE(column, nullptr);
        QWidget *panel = column->findChild<QWidget *>(u"reading-reminder-panel"_s);
        EXPECT_EQ(panel != nullptr, row.shown);
        // The guest row ends here; the checks below need a panel.
        if (!panel)
            continue;
        QLayout *layout = column->layout();
        const int support = layout->indexOf(column->findChild<QWidget *>(u"profile-support-place"_s));
        // The panel must follow the support place directly, with no layout item between them.
        EXPECT_EQ(layout->indexOf(panel), support + 1);
        ASSERT_TRUE(reminders.boundUser().has_value());
        // Showing the panel for a signed-in reader also binds the shared service to that user's
        // id.
        EXPECT_EQ(reminders.boundUser()->id, u"u1"_s);
    }
}

namespace {

// Fixed display settings: always loaded and light, with the script chosen by the constructor
// argument. Nothing changes later, so no change signal is needed.
class ScriptSettings : public DisplaySettings {
public:
    explicit ScriptSettings(bool zaze)
        : m_zaze(zaze)
    {
    }
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return m_zaze; }
    bool isLoaded() const override { return true; }

private:
    bool m_zaze;
};

} // namespace

TEST_F(HomePageTest, TheMediaTabIsTheSongsScreenTheShellMakes)
{
    HomePage::Services services;
    std::optional<HomePage::SongsTabInputs> given;
    services.songsTab = [&given](HomePage::SongsTabInputs inputs) {
        // The parent is read before the inputs are moved into given below; the other order would
        // read a moved-from value.
        auto *screen = new QWidget(inputs.parent);
        screen->setObjectName(u"songs-screen"_s);
        given = std::move(inputs);
        return screen;
    };
    HomePage page(clock, services);
    openTab(page, HomeRootTab::Media);
    ASSERT_NE(page.tabScreen(HomeRootTab::Media), nullptr);
    EXPECT_EQ(page.tabScreen(HomeRootTab::Media)->objectName(), u"songs-screen"_s);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->clock, &clock);
    EXPECT_NE(given->destinations, nullptr);
    EXPECT_TRUE(bool(given->onBookSummaries));
}

TEST_F(HomePageTest, TabScreensAreMadeOnTheirFirstVisitAndKept)
{
    HomePage::Services services;
    services.profileTab = profilePages::makeProfileTab;
    services.profile = [] { return fakeProfileSources({}); };
    services.aiTabPieces = [](QWidget *parent) {
        auto *pieces = new QWidget(parent);
        pieces->setObjectName(u"ai-pieces"_s);
        return pieces;
    };
    HomePage page(clock, services);
    for (const HomeRootTab tab : {HomeRootTab::Media, HomeRootTab::Ai, HomeRootTab::Profile})
        EXPECT_EQ(page.tabScreen(tab), nullptr);
    openTab(page, HomeRootTab::Media);
    QWidget *media = page.tabScreen(HomeRootTab::Media);
    ASSERT_NE(media, nullptr);
    // With no songs factory in the services, the tab shows a pending screen that carries the tab's
    // name.
    EXPECT_EQ(media->findChild<QLabel *>(u"pending-screen-name"_s)->text(), u"Қазақ әндері"_s);
    openTab(page, HomeRootTab::Ai);
    QWidget *hub = page.tabScreen(HomeRootTab::Ai);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->property("stateKey").toString(), u"guest"_s);
    // The landed pieces stand above the hub's name.
    auto *column = qobject_cast<QBoxLayout *>(hub->layout());
    ASSERT_TRUE(column);
    EXPECT_LT(column->indexOf(hub->findChild<QWidget *>(u"ai-pieces"_s)),
        column->indexOf(hub->findChild<QLabel *>(u"pending-screen-name"_s)));
    // indexOf() returns -1 for a missing widget, which would satisfy the comparison above; this
    // rules that out.
    EXPECT_GE(column->indexOf(hub->findChild<QWidget *>(u"ai-pieces"_s)), 0);
    EXPECT_TRUE(hub->property("active").toBool());
    // Opening other tabs must not build this one in advance.
    EXPECT_EQ(page.tabScreen(HomeRootTab::Profile), nullptr);
    openTab(page, HomeRootTab::Home);
    EXPECT_FALSE(hub->property("active").toBool()) << "the hub is active only while shown";
    openTab(page, HomeRootTab::Media);
    // The same pointers after leaving and returning: the screens are kept rather than rebuilt.
    EXPECT_EQ(page.tabScreen(HomeRootTab::Media), media);
    EXPECT_EQ(page.tabScreen(HomeRootTab::Ai), hub);
    EXPECT_EQ(page.findChild<QStackedWidget *>(u"home-tabs"_s)->currentWidget(), media);
}

TEST_F(HomePageTest, AChangeOfUserOrRoleMakesAFreshAiHub)
{
    HomePage page(clock);
    openTab(page, HomeRootTab::Ai);
    // A QPointer, because the old hub is expected to be destroyed and a plain pointer could not
    // show that.
    QPointer<QWidget> guestHub = page.tabScreen(HomeRootTab::Ai);
    UserModel admin;
    admin.id = u"42"_s;
    admin.roles = {u"admin"_s};
    page.controller().applyCurrentUser(admin);
    // Carries out the old hub's deleteLater(), which waits for an event loop otherwise.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guestHub.isNull());
    // The new hub is there without another visit, because its tab is the open one. The key holds
    // the id and two flags, where the guest's was just "guest".
    EXPECT_EQ(page.tabScreen(HomeRootTab::Ai)->property("stateKey").toString(), u"42|true_false"_s);
}

TEST_F(HomePageTest, ZazePutsTheFirstTabAtTheRightAndReversesTheSlide)
{
    const struct {
        const char *name;
        bool zaze;
        // 1 when a tab further along comes in from the right, -1 when the mirrored order brings it
        // in from the left.
        int slideSign;
    } rows[] = {{"cyrillic", false, 1}, {"zaze", true, -1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        auto *settings = new ScriptSettings(row.zaze);
        settings->setParent(&window);
        // Provided before the page is constructed, so the page finds the settings above it from
        // the start.
        DisplaySettings::provide(&window, settings);
        auto *page = new HomePage(clock, {}, &window);
        window.resize(480, 800);
        page->resize(480, 800);
        window.show();
        HomeRootNavigationBar *bar = page->navigationBar();
        EXPECT_EQ(bar->item(HomeRootTab::Home)->label(), u"Білім"_s);
        // Compares the two outer tabs: Home stands left of Profile in the first row and right of
        // it in the second.
        EXPECT_EQ(bar->item(HomeRootTab::Home)->x() > bar->item(HomeRootTab::Profile)->x(), row.zaze);

        openTab(*page, HomeRootTab::Ai);
        EXPECT_EQ(page->controller().tabSlideDirection(), row.slideSign);
        // Read straight after the click, with the animation at its beginning, so the offset still
        // has the sign of the side the tab comes from.
        EXPECT_EQ(page->tabSlideOffset() > 0 ? 1 : -1, row.slideSign) << "the new tab comes in from that side";
        EXPECT_EQ(page->tabAnimation().duration(), 220);
        clock.advance(0ms);
    }
}

TEST_F(HomePageTest, UnderAForcedUpdateTheBarEditorAndToggleTakeNoInput)
{
    updates.answer = release(true);
    HomePage page(clock, {updates.actions()});
    UserModel editor;
    editor.id = u"7"_s;
    editor.roles = {u"editor"_s};
    // Editors normally get the editor button on the home tab, so its absence below is due to the
    // forced update and not to the role.
    page.controller().applyCurrentUser(editor);
    showAndAnswer(page);

    QWidget *scrim = page.findChild<QWidget *>(u"update-scrim"_s);
    ASSERT_TRUE(scrim->isVisible());
    HomeRootNavigationBar *bar = page.navigationBar();
    // The bar's strip below the card.
    const QPoint onBar(bar->geometry().center().x(), bar->geometry().bottom() - 2);
    ASSERT_FALSE(page.updateCard()->geometry().contains(onBar));
    EXPECT_EQ(page.childAt(onBar), scrim);
    EXPECT_FALSE(page.findChild<QWidget *>(u"home-editor-button"_s)->isVisible());
    EXPECT_FALSE(page.findChild<QWidget *>(u"home-script-toggle"_s)->isVisible());
}

// Fixed fault: the scrim stopped the mouse only, so Tab and Space still reached the bar and the page.
TEST_F(HomePageTest, UnderAForcedUpdateNoKeyReachesAnythingButTheCard)
{
    updates.answer = release(true);
    HomePage page(clock, {updates.actions()});
    auto *probe = new QPushButton(u"probe"_s, page.findChild<QWidget *>(u"home-content"_s));
    showAndAnswer(page);
    UpdateNotification *card = page.updateCard();
    ASSERT_NE(card, nullptr);
    QStringList reachable;
    // The focus chain is a ring through the window's widgets, so starting after the page and
    // stopping on reaching it again visits each once.
    for (QWidget *at = page.nextInFocusChain(); at != &page; at = at->nextInFocusChain()) {
        // Tab stops at a widget only if it is enabled, visible and accepts tab focus; failing one
        // of these takes it out of reach.
        const bool takesTab = at->isEnabled() && at->isVisible() && (at->focusPolicy() & Qt::TabFocus);
        if (takesTab && !card->isAncestorOf(at))
            reachable.append(
                at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName());
    }
    EXPECT_TRUE(reachable.isEmpty()) << reachable.join(u", "_s).toStdString();
    // The probe was never disabled itself. It takes this state from its parent, so the home
    // content as a whole is off.
    EXPECT_FALSE(probe->isEnabled());
    EXPECT_FALSE(page.navigationBar()->isEnabled());
}

// Fixed fault: nothing fed the queue's scroll gate, so loads and covers started mid-scroll.
TEST_F(HomePageTest, ScrollingTheHomeListHoldsTheQueueUntilItSettles)
{
    HomePage page(clock);
    page.resize(480, 800);
    page.show();
    page.grab();
    QScrollBar *scroll = page.discoveryView()->scrollArea()->verticalScrollBar();
    // A single step with no drag: scrolling starts at once and ends after one settle period
    // without further movement.
    scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_TRUE(page.controller().userScrolling());
    clock.advance(HomePage::kScrollSettle);
    EXPECT_FALSE(page.controller().userScrolling());

    // While the handle is held, the settle time must not end the scrolling, even though nothing
    // moves for five seconds.
    scroll->setSliderDown(true);
    clock.advance(5s);
    EXPECT_TRUE(page.controller().userScrolling()) << "a held drag keeps scrolling";
    scroll->setSliderDown(false);
    // The settle period counts from the release, not from the last movement.
    clock.advance(HomePage::kScrollSettle);
    EXPECT_FALSE(page.controller().userScrolling());
}

class SoundSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
    bool navigationSoundEnabled() const override { return sound; }
    // Writing the field announces nothing. A test has to emit changed() afterwards, as a listener
    // would otherwise keep the old value.
    bool sound = false;
};

// Fixed fault: the sound switch of the settings never reached the tab bar.
TEST_F(HomePageTest, TheBarFollowsTheSoundSwitch)
{
    QWidget host;
    SoundSettings settings;
    // The page is made under host after this call, so it finds these settings through its parent.
    DisplaySettings::provide(&host, &settings);
    auto *page = new HomePage(clock, {}, &host);
    host.resize(480, 800);
    host.show();
    EXPECT_FALSE(page->navigationBar()->soundEnabled());
    settings.sound = true;
    // The bar must follow while it is on screen, without a new page or a change of tab.
    emit settings.changed();
    EXPECT_TRUE(page->navigationBar()->soundEnabled());
}

TEST_F(HomePageTest, StaffSeeTheEditorButtonOnTheHomeTabAndTheToggleShowsOnAiAndProfile)
{
    HomePage::Services services;
    services.profileTab = profilePages::makeProfileTab;
    services.profile = [] { return fakeProfileSources({}); };
    HomePage page(clock, services);
    page.resize(480, 800);
    page.show();
    auto *editorButton = page.findChild<QPushButton *>(u"home-editor-button"_s);
    QWidget *toggle = page.findChild<QWidget *>(u"home-script-toggle"_s);
    // Nobody is signed in yet, so the button exists but is hidden.
    EXPECT_FALSE(editorButton->isVisible());
    UserModel admin;
    admin.id = u"1"_s;
    admin.roles = {u"admin"_s};
    page.controller().applyCurrentUser(admin);
    // Applying the user takes effect at once, with no clock step or event pass in between.
    EXPECT_TRUE(editorButton->isVisible());
    EXPECT_EQ(editorButton->text(), u"Редактор"_s);
    EXPECT_FALSE(toggle->isVisible());
    openTab(page, HomeRootTab::Profile);
    // The two change places: the button belongs to the home tab, the toggle to the profile tab,
    // whatever the user's role.
    EXPECT_FALSE(editorButton->isVisible());
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_EQ(toggle->toolTip(), u"Төте жазу"_s);
}

} // namespace home_page_test

namespace home_page_offline_bundle_test {
namespace {

// The bundle (the slow-network card's offline button) asks the page's question, and "Кейін" ends it.
TEST(HomePageOfflineBundle, ThePageAsksTheBundlesQuestionAndLaterEndsIt)
{
    FakeClock clock;
    HomePage page(clock);
    page.resize(480, 800);
    page.show();
    page.grab();
    clock.advance(1s);
    // Starts the bundle without waiting for it, because it stops at a question that the test
    // itself has to answer.
    GlobalErrorHandler::startGuarded(page.controller().prepareOfflineBundle());
    EXPECT_TRUE(page.controller().preparingOfflineBundle());

    QDialog *dialog = nullptr;
    // Waits for the dialog for at most 1000 steps of 50 ms, 50 seconds of fake time; the assertion
    // after the loop reports one that never came.
    for (int step = 0; step < 1000 && !dialog; ++step) {
        clock.advance(50ms);
        dialog = page.window()->findChild<QDialog *>(u"confirm-dialog"_s);
    }
    ASSERT_NE(dialog, nullptr);
    // The bundle still counts as being prepared while its question is open.
    EXPECT_TRUE(page.controller().preparingOfflineBundle());
    dialog->findChild<QPushButton *>(u"confirm-cancel"_s)->click();
    // Allows up to five seconds of fake time for the answer to travel back through the waiting
    // coroutine and clear the flag.
    for (int step = 0; step < 100 && page.controller().preparingOfflineBundle(); ++step)
        clock.advance(50ms);
    EXPECT_FALSE(page.controller().preparingOfflineBundle());
}

} // namespace
} // namespace home_page_offline_bundle_test
