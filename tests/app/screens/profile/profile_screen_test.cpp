#include "app/screens/profile/profile_screen.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/widgets/progress/reading_reminder_panel.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_profile_sources.h"
#include "tests/support/fake_reading_reminder_device.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct ProfilePage {
    FakeClock clock;
    std::unique_ptr<ProfileScreen> screen;
    int forcedChecks = 0;

    explicit ProfilePage(FakeProfileData data, std::chrono::milliseconds overviewDelay = 0ms)
    {
        SnackBarHost::setClock(&clock);
        const ProfileOverview overview = data.overview;
        ProfileController::Sources sources = fakeProfileSources(std::move(data));
        sources.loadCachedOverview = []() -> QCoro::Task<std::optional<ProfileOverview>> { co_return std::nullopt; };
        sources.fetchOverview = [this, overview, overviewDelay]() -> QCoro::Task<ProfileOverview> {
            // Locals: the closure may be gone when the delay ends.
            const ProfileOverview answer = overview;
            co_await clock.delay(overviewDelay);
            co_return ProfileOverview(answer);
        };
        const auto check = sources.checkForUpdates;
        sources.checkForUpdates = [this, check](bool force) {
            forcedChecks += force ? 1 : 0;
            return check(force);
        };
        screen = std::make_unique<ProfileScreen>(clock, std::move(sources));
        screen->resize(430, 900);
        screen->start();
        clock.advance(0ms);
    }
    ~ProfilePage()
    {
        screen.reset();
        SnackBarHost::setClock(nullptr);
    }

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
    data.overview.readingBookCount = 2;
    ProfilePage page(data, 5s);
    ASSERT_TRUE(page.find(u"profile-stat-reading"_s));
    EXPECT_EQ(page.find<QLabel>(u"profile-stat-reading-value"_s)->text(), u"--"_s);
    EXPECT_FALSE(page.find<Pressable>(u"profile-stat-reading"_s)->isPressable());
    page.clock.advance(5s);
    EXPECT_EQ(page.find<QLabel>(u"profile-stat-reading-value"_s)->text(), u"0"_s);
    EXPECT_TRUE(page.find<Pressable>(u"profile-stat-reading"_s)->isPressable());
}

TEST(ProfileScreen, TheAiCardsShowForTheirReadersAndPullingRefreshesWithAForcedCheck)
{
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
    const QPointF at(login->width() / 2.0, login->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, login->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, login->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(login, &press);
    QApplication::sendEvent(login, &release);
    page.find<QPushButton>(u"profile-register"_s)->click();
    page.clock.advance(0ms);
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
    ReadingReminderService reminders(
        {page.clock, store, noBooksToContinue, std::make_shared<FakeReadingReminderDevice>(page.clock)});
    page.screen->setReadingReminders(&reminders);
    page.clock.advance(0ms);
    const QPointer<ReadingReminderPanel> panel = page.find<ReadingReminderPanel>(u"reading-reminder-panel"_s);
    ASSERT_TRUE(panel);
    FakeClock *clock = &page.clock;
    panel->setTimePicker([clock](QWidget *, QTime) -> QCoro::Task<std::optional<QTime>> {
        co_await clock->delay(30s); // the reader takes a while: two refreshes come meanwhile
        co_return QTime(7, 30);
    });
    panel->findChild<QAbstractButton *>(u"reminder-change-time"_s)->click();
    for (int refresh = 0; refresh < 2; ++refresh)
        emit page.screen->controller().changed();
    page.clock.advance(31s);
    runTask(page.clock, reminders.refresh());
    EXPECT_TRUE(panel) << "the same panel moved into the new column";
    EXPECT_EQ(reminders.minute(), 7 * 60 + 30);
    page.screen.reset(); // before the service it shows
}

TEST(ProfileScreen, TheColumnWaitsWhileADialogIsOpen)
{
    FakeProfileData data;
    data.user = fakeProfileUser();
    ProfilePage page(data);
    page.screen->show();
    const QPointer<QWidget> column = page.find(u"profile-column"_s);
    auto *dialog = new QDialog(page.screen.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    ASSERT_EQ(QApplication::activeModalWidget(), dialog);
    emit page.screen->controller().changed();
    EXPECT_TRUE(column) << "not rebuilt under the dialog";
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(column) << "rebuilt once it closed";
}

} // namespace
