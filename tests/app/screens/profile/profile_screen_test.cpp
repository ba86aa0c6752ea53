/*
 * Checks the profile page on a fake clock, from the first load through refreshes, dialogs and
 * script changes. ProfilePage builds the screen over fake sources, replaces the overview loads
 * with a delayable one, counts forced update checks and points the shared snack bar clock at its
 * own clock until it is destroyed. Tests advance that clock to let loads and syncs happen, then
 * read labels by object name. Several hold a QPointer to a card: it turns null when the card is
 * deleted, which tells a rebuilt card from a kept one.
 */
#include "app/screens/profile/profile_screen.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/progress/reading_reminder_panel.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_profile_sources.h"
#include "tests/support/fake_reading_reminder_device.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The clock is declared before the screen because the screen is built on it. The page's address is
// captured by the sources, so a ProfilePage must stay where it was made.
struct ProfilePage {
    FakeClock clock;
    std::unique_ptr<ProfileScreen> screen;
    int forcedChecks = 0;

    // The overview arrives overviewDelay after it is asked for, in fake time. The adjust callback
    // runs after the replacements below, so it can wrap or override them as well.
    explicit ProfilePage(FakeProfileData data, std::chrono::milliseconds overviewDelay = 0ms,
        const std::function<void(ProfileController::Sources &)> &adjust = {})
    {
        SnackBarHost::setClock(&clock);
        // Copied before data is moved into the sources on the next statement.
        const ProfileOverview overview = data.overview;
        ProfileController::Sources sources = fakeProfileSources(std::move(data));
        // Without a cached overview the page has no server figures until fetchOverview answers,
        // which is what makes the dashes observable.
        sources.loadCachedOverview = []() -> QCoro::Task<std::optional<ProfileOverview>> { co_return std::nullopt; };
        sources.fetchOverview = [this, overview, overviewDelay]() -> QCoro::Task<ProfileOverview> {
            // Locals: the closure may be gone when the delay ends.
            const ProfileOverview answer = overview;
            // The captured clock and delay are read before the coroutine suspends; after it
            // resumes only the local answer is used.
            co_await clock.delay(overviewDelay);
            co_return ProfileOverview(answer);
        };
        // The fake's own check is kept and called through, so counting the forced calls does not
        // change what the page gets back.
        const auto check = sources.checkForUpdates;
        sources.checkForUpdates = [this, check](bool force) {
            forcedChecks += force ? 1 : 0;
            return check(force);
        };
        if (adjust)
            adjust(sources);
        screen = std::make_unique<ProfileScreen>(clock, std::move(sources));
        screen->resize(430, 900);
        screen->start();
        // Runs what is already due without moving time, so with a zero delay the overview has
        // arrived before the constructor returns.
        clock.advance(0ms);
    }
    ~ProfilePage()
    {
        // The screen goes while the snack bar host still has this page's clock; only then is the
        // program clock put back, before the clock member is destroyed.
        screen.reset();
        SnackBarHost::setClock(&programClock());
    }

    // Unlike a lookup of visible widgets, this also returns hidden ones, and a replaced card can
    // be found until it is really deleted.
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return screen->findChild<T *>(name);
    }
};

TEST(ProfileScreen, ACounterWithoutItsFirstServerValueShowsDashesAndTakesNoPresses)
{
    FakeProfileData data;
    data.user = fakeProfileUser();
    // The arrival of the overview ends the dashes, yet the label then reads 0 and not this 2, so
    // the counter is not a plain copy of this field.
    data.overview.readingBookCount = 2;
    ProfilePage page(data, 5s);
    ASSERT_TRUE(page.find(u"profile-stat-reading"_s));
    EXPECT_EQ(page.find<QLabel>(u"profile-stat-reading-value"_s)->text(), u"--"_s);
    EXPECT_FALSE(page.find<Pressable>(u"profile-stat-reading"_s)->isPressable());
    // Exactly the delay given above, so the answer comes due in this step.
    page.clock.advance(5s);
    EXPECT_EQ(page.find<QLabel>(u"profile-stat-reading-value"_s)->text(), u"0"_s);
    EXPECT_TRUE(page.find<Pressable>(u"profile-stat-reading"_s)->isPressable());
}

TEST(ProfileScreen, TheAiCardsShowForTheirReadersAndPullingRefreshesWithAForcedCheck)
{
    // The two cards depend on different things: a limit of 20 without a role brings the quota card
    // alone, and the Editor role without a limit brings the AI card alone.
    const struct {
        const char *name;
        QStringList roles;
        std::optional<qint64> limit;
        bool aiCard;
        bool quotaCard;
    } rows[] = {
        {"reader", {}, std::nullopt, false, false},
        {"readerWithQuota", {}, 20, false, true},
        {"editor", {u"Editor"_s}, std::nullopt, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeProfileData data;
        data.user = fakeProfileUser();
        data.user->roles = row.roles;
        data.overview.deepSeekLimit = row.limit;
        // A new page for each row, so forcedChecks starts from zero and the single pull below must
        // bring it to exactly one.
        ProfilePage page(data);
        EXPECT_EQ(page.find(u"profile-ai-card"_s) != nullptr, row.aiCard);
        EXPECT_EQ(page.find(u"profile-quota-card"_s) != nullptr, row.quotaCard);
        EXPECT_TRUE(page.find(u"profile-media-card"_s));
        EXPECT_TRUE(page.find(u"profile-activity-card"_s));
        EXPECT_EQ(page.forcedChecks, 0);
        page.screen->pullToRefreshArea().refresh();
        page.clock.advance(0ms);
        EXPECT_EQ(page.forcedChecks, 1);
        EXPECT_FALSE(page.screen->pullToRefreshArea().isRefreshing());
    }
}

TEST(ProfileScreen, AGuestSeesTheHeaderThePromptAndTheVersionOnly)
{
    ProfilePage page(FakeProfileData {});
    EXPECT_EQ(page.find<QLabel>(u"profile-name"_s)->text(), u"Кірмеген"_s);
    EXPECT_TRUE(page.find(u"profile-login-prompt"_s));
    EXPECT_TRUE(page.find(u"profile-version-card"_s));
    EXPECT_FALSE(page.find(u"profile-stats"_s));
    EXPECT_FALSE(page.find(u"profile-id-chip"_s));
}

// Fixed fault: the prompt's registration button opened the sign-in page.
TEST(ProfileScreen, ThePromptsButtonsOpenSignInAndRegistration)
{
    ProfilePage page(FakeProfileData {});
    QStringList opened;
    const auto opener = [&opened](QString name) {
        return [&opened, name](QWidget *) -> QCoro::Task<std::optional<bool>> {
            opened << name;
            co_return std::nullopt;
        };
    };
    page.screen->setAccountPages({opener(u"signIn"_s), opener(u"registration"_s)});
    QWidget *login = page.find(u"profile-login"_s);
    // The sign-in control is driven with a real press and release at its centre, both at the same
    // point, so the release lands inside the widget. The registration control is a push button and
    // takes click().
    const QPointF at(login->width() / 2.0, login->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, login->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, login->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(login, &press);
    QApplication::sendEvent(login, &release);
    page.find<QPushButton>(u"profile-register"_s)->click();
    page.clock.advance(0ms);
    // The order matters as well as the names: a button wired to the other page would give signIn
    // twice or swap the two.
    EXPECT_EQ(opened, (QStringList {u"signIn"_s, u"registration"_s}));
}

QCoro::Task<QList<BookContinueReadingEntry>> noBooksToContinue(QString)
{
    co_return QList<BookContinueReadingEntry>();
}

// Fixed fault: every refresh built the column anew, so an open reminder time picker lost the chosen time.
TEST(ProfileScreen, AnOpenReminderTimePickerKeepsItsChoiceThroughRefreshes)
{
    FakeProfileData data;
    data.user = fakeProfileUser();
    ProfilePage page(data);
    auto store = std::make_shared<ScriptedKvStore>();
    // Declared after the page, so it would be destroyed before it. That is why the test resets the
    // screen by hand at its end.
    ReadingReminderService reminders(
        {page.clock, store, noBooksToContinue, std::make_shared<FakeReadingReminderDevice>(page.clock)});
    page.screen->setReadingReminders(&reminders);
    page.clock.advance(0ms);
    // A guarded pointer, so a panel deleted by a refresh shows up as null instead of as a dangling
    // address.
    const QPointer<ReadingReminderPanel> panel = page.find<ReadingReminderPanel>(u"reading-reminder-panel"_s);
    ASSERT_TRUE(panel);
    FakeClock *clock = &page.clock;
    panel->setTimePicker([clock](QWidget *, QTime) -> QCoro::Task<std::optional<QTime>> {
        co_await clock->delay(30s); // the reader takes a while: two refreshes come meanwhile
        co_return QTime(7, 30);
    });
    panel->findChild<QAbstractButton *>(u"reminder-change-time"_s)->click();
    // The signal is raised by hand while the picker is still waiting, which stands for two
    // refreshes within its 30 s.
    for (int refresh = 0; refresh < 2; ++refresh)
        emit page.screen->controller().changed();
    // One second past the picker's delay, so its answer of 7:30 is delivered here.
    page.clock.advance(31s);
    runTask(page.clock, reminders.refresh());
    EXPECT_TRUE(panel) << "the same panel moved into the new column";
    // The service counts minutes from midnight: 7 * 60 + 30 = 450.
    EXPECT_EQ(reminders.minute(), 7 * 60 + 30);
    page.screen.reset(); // before the service it shows
}

TEST(ProfileScreen, TheColumnWaitsWhileADialogIsOpen)
{
    FakeProfileData data;
    data.user = fakeProfileUser();
    ProfilePage page(data, 5s);
    page.screen->show();
    const QPointer<QWidget> stats = page.find(u"profile-stats"_s);
    auto *dialog = new QDialog(page.screen.get());
    // The dialog deletes itself once closed, so the raw pointer must not be used after close().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec(), so the test can go on advancing the clock with the
    // dialog up.
    dialog->open();
    ASSERT_EQ(QApplication::activeModalWidget(), dialog);
    page.clock.advance(5s); // the overview arrives under the dialog
    EXPECT_TRUE(stats) << "not rebuilt under the dialog";
    // The overview has come by now, and the label still shows dashes because the column is left
    // alone under the modal dialog.
    EXPECT_EQ(page.find<QLabel>(u"profile-stat-reading-value"_s)->text(), u"--"_s);
    dialog->close();
    // No event loop runs between these statements, so deleteLater() takes effect only when the
    // deferred deletions are sent by hand. It takes two rounds because the second deletion is
    // asked for as a result of the first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the dialog
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the card it held back
    EXPECT_FALSE(stats) << "made again once it closed";
    EXPECT_EQ(page.find<QLabel>(u"profile-stat-reading-value"_s)->text(), u"0"_s);
}

// Once every sync built the whole column again: the keyboard focus fell back to the top every 12 s.
TEST(ProfileScreen, EachSyncChangesOnlyTheCardsWhoseFiguresChangedAndTheFocusStays)
{
    FakeProfileData data;
    data.user = fakeProfileUser();
    data.user->roles = {u"Editor"_s};
    // Shared with the source's closure, so the list grows from one sync to the next instead of
    // starting empty.
    auto saved = std::make_shared<QList<SavedArticleEntry>>();
    ProfilePage page(data, 0ms, [saved](ProfileController::Sources &sources) {
        const auto local = sources.loadLocalStats;
        // Every sync finds one more saved article.
        sources.loadLocalStats = [local, saved]() -> QCoro::Task<ProfileLocalStats> {
            QCoro::Task<ProfileLocalStats> loading = local();
            ProfileLocalStats stats = co_await std::move(loading);
            SavedArticleEntry entry;
            // The id comes from the list's size, giving a0, a1, a2 and so on, so each entry is a
            // new article and the saved figure differs after every sync.
            entry.articleId = u"a"_s + QString::number(saved->size());
            entry.articleTitle = u"Мақала"_s;
            saved->append(entry);
            stats.savedArticles = *saved;
            co_return stats;
        };
    });
    // Lower than the usual 900, so that the column is meant to be taller than the view and the
    // scroll position has something to lose.
    page.screen->resize(430, 600);
    page.screen->show();
    // QApplication::focusWidget() reports the focus of the active window, so the page has to be
    // active before the focus can be checked.
    QApplication::setActiveWindow(page.screen.get());
    auto *first = page.find<QPushButton>(u"profile-ai-count-10"_s);
    ASSERT_TRUE(first);
    first->setFocus(Qt::TabFocusReason);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // The Tab key moves the focus one step on from the first button. The checks below make sure it
    // moved and is still in the AI card, whose figures do not change here.
    QApplication::sendEvent(first, &tab);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    ASSERT_NE(focused, first);
    ASSERT_TRUE(page.find(u"profile-ai-card"_s)->isAncestorOf(focused));
    QScrollBar *bar = page.find<QScrollArea>(u"profile-scroll"_s)->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    // Read back from the bar and not computed, since the bar may clamp or round what it was given.
    const int place = bar->value();
    const QPointer<QWidget> column = page.find(u"profile-column"_s);
    const QPointer<QWidget> stats = page.find(u"profile-stats"_s);
    const QString before = page.find<QLabel>(u"profile-stat-saved-value"_s)->text();

    // Two intervals let the periodic sync come round more than once, each time with one more saved
    // article.
    page.clock.advance(ProfileController::kStatsInterval * 2);
    // Carries out the deletion of the replaced card, without which the stats pointer would still
    // be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(page.find<QLabel>(u"profile-stat-saved-value"_s)->text(), before);
    EXPECT_FALSE(stats) << "the card whose figure changed was made again";
    EXPECT_TRUE(column);
    // The same widget object must hold the focus, so a rebuilt AI card with an equal button would
    // fail here.
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_EQ(bar->value(), place);
}

// Setting zaze changes only the answer; nobody is told until the test emits changed().
class ScriptSettings : public DisplaySettings {
public:
    bool zaze = false;
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return zaze; }
    bool isLoaded() const override { return true; }
};

// The cards stay through the syncs, which once brought the reader's script to them: they follow it themselves.
TEST(ProfileScreen, TheCardsFollowTheScriptAsSoonAsItChanges)
{
    // Made first, so that they go last.
    QWidget host;
    ScriptSettings settings;
    // Provided on the host before the page becomes its child, so the page's widgets find these
    // settings through their ancestor.
    DisplaySettings::provide(&host, &settings);
    FakeProfileData data;
    data.user = fakeProfileUser();
    ProfilePage page(data);
    // The page's unique_ptr still owns the screen. As the page was made after the host it is
    // destroyed first, and the screen leaves its parent's child list, so the host does not delete
    // it a second time.
    page.screen->setParent(&host);
    host.show();
    page.clock.advance(0ms);
    auto *name = page.find<QLabel>(u"profile-name"_s);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), u"Асел"_s);
    settings.zaze = true;
    emit settings.changed();
    // The clock is not advanced after the signal, so the label must change within the emit itself
    // and not at the next sync.
    EXPECT_NE(name->text(), u"Асел"_s);
}

} // namespace
