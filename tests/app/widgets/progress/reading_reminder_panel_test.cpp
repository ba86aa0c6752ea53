/*
 * Drives the reminder panel together with its service, while the clock, the store, the device and
 * the time picker are under the test's control. A test builds a ProfileWindow, may store a
 * preference or set books, opens the panel for user "a", presses controls by object name and calls
 * settle(), then reads the labels, the stored JSON or the snack bar. Delays run on the fake clock,
 * so a change can be held half-way and inspected. The result of a press is there only after
 * settling, because the panel and the service work asynchronously.
 */
#include "app/services/progress/reading_reminder_service.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/progress/reading_reminder_panel.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_reading_reminder_device.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

UserModel reminderReader(const QString &id)
{
    UserModel user;
    user.id = id;
    return user;
}

// The profile's window with the panel of user "a", over a service on a scratch store and the fake device.
struct ProfileWindow {
    FakeClock clock {QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::LocalTime).toMSecsSinceEpoch()};
    QWidget window;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    std::shared_ptr<FakeReadingReminderDevice> device = std::make_shared<FakeReadingReminderDevice>(clock);
    QList<BookContinueReadingEntry> books;
    // The loader reads books when the service calls it, so a test can fill the list after opening
    // and a later refresh picks it up.
    ReadingReminderService service {{clock, store, [this](QString) { return load(this); }, device}};
    ReadingReminderPanel *panel = nullptr;
    int picks = 0;

    ProfileWindow()
    {
        SnackBarHost::setClock(&clock);
        window.resize(480, 640);
    }
    // The fake clock dies with the fixture, so the host must stop pointing at it.
    ~ProfileWindow() { SnackBarHost::setClock(&programClock()); }

    // A static coroutine with the fixture as a parameter: parameters are copied into the coroutine
    // frame, while the captures of a lambda coroutine would be lost with the lambda object.
    static QCoro::Task<QList<BookContinueReadingEntry>> load(ProfileWindow *profile)
    {
        co_return QList<BookContinueReadingEntry>(profile->books);
    }
    static QCoro::Task<std::optional<QTime>> pickAfterASecond(ProfileWindow *profile, std::optional<QTime> answer)
    {
        ++profile->picks;
        co_await profile->clock.delay(1s);
        co_return std::optional<QTime>(answer);
    }

    // Minutes count from midnight, so 450 is 07:30. The key ends in the same user id that open()
    // gives the panel; under another id the panel would not find the preference.
    void storeManualMinute(std::optional<int> minute)
    {
        ReadingReminderPreferences preferences;
        preferences.manualMinute = minute;
        runTask(clock, store->setString(u"reading.reminder.v1.a"_s, json::compactText(preferences.toJson())));
    }
    void open(std::optional<QTime> pickedTime = std::nullopt)
    {
        panel = new ReadingReminderPanel(service, reminderReader(u"a"_s), &window);
        panel->setTimePicker([this, pickedTime](QWidget *, QTime) { return pickAfterASecond(this, pickedTime); });
        window.show();
        settle();
    }
    // Lets the panel bind first, then runs a refresh to its end on the fake clock. A change still
    // under way, such as the 5 s device change of the busy test, is finished afterwards too.
    void settle()
    {
        clock.advance(0ms); // the panel binds after the current turn
        runTask(clock, service.refresh());
    }
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return panel->findChild<T *>(name);
    }
    QString label(const QString &name) const { return find<QLabel>(name)->text(); }
    void press(const QString &name) { find<QAbstractButton>(name)->click(); }
    QString snack()
    {
        const SnackBar *bar = SnackBarHost::of(&window)->current();
        return bar != nullptr ? bar->content().message : QString();
    }
    // Gives nullopt both when nothing is stored and when the stored preference has no manual
    // minute; a test that must tell these apart reads the key itself.
    std::optional<int> storedManualMinute(const QString &user = u"a"_s) const
    {
        const std::optional<QString> text = store->getString(u"reading.reminder.v1."_s + user);
        if (!text)
            return std::nullopt;
        return ReadingReminderPreferences::fromJson(ordered_json::parse(text->toStdString())).manualMinute;
    }
};

TEST(ReadingReminderPanel, ShowsTheNextBookAndTheReminderTime)
{
    ProfileWindow profile;
    // Minute 7 checks the zero padding of both hour and minute: 00:07.
    profile.storeManualMinute(7);
    profile.open();
    EXPECT_EQ(profile.label(u"reminder-subtitle"_s), u"Оқып жатқан кітабыңызды күн сайын жалғастырыңыз.");
    EXPECT_EQ(profile.label(u"reminder-time"_s), u"Таңдалған уақыт · 00:07");
    EXPECT_TRUE(profile.find(u"reminder-automatic"_s)->isVisibleTo(profile.panel));
    EXPECT_TRUE(profile.find<QAbstractButton>(u"reminder-switch"_s)->isChecked());

    profile.books = {{BookModel {.id = u"abai"_s, .title = u"Абай жолы"_s}, 0.5, profile.clock.nowUtc()}};
    profile.press(u"reminder-automatic"_s);
    profile.settle();
    EXPECT_EQ(profile.label(u"reminder-subtitle"_s), u"Жалғастыру: Абай жолы");
    EXPECT_EQ(profile.label(u"reminder-time"_s), u"Автоматты · 20:00");
    EXPECT_FALSE(profile.find(u"reminder-automatic"_s)->isVisibleTo(profile.panel));
}

TEST(ReadingReminderPanel, ABusyChangeBlocksEveryControl)
{
    ProfileWindow profile;
    profile.storeManualMinute(450);
    profile.books = {{BookModel {.id = u"abai"_s, .title = u"Абай жолы"_s}, 0.5, profile.clock.nowUtc()}};
    profile.open(QTime(6, 0));
    // Five fake seconds keep the change in flight, so the presses below meet a busy panel.
    profile.device->replaceTakes = 5s;
    profile.press(u"reminder-switch"_s); // off: the change now waits for the device
    profile.clock.advance(0ms);
    ASSERT_TRUE(profile.panel->isBusy());
    for (const QString &name : {u"reminder-switch"_s, u"reminder-change-time"_s, u"reminder-automatic"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(profile.find(name)->isEnabled());
        // click() does nothing on a disabled button. Had a press got through, picks would become
        // 1, the stored 450 would be cleared or replaced by 360, or the switch would be on again.
        profile.press(name);
    }
    profile.settle();
    EXPECT_FALSE(profile.panel->isBusy());
    EXPECT_EQ(profile.picks, 0);
    EXPECT_EQ(profile.storedManualMinute(), 450);
    EXPECT_FALSE(profile.find<QAbstractButton>(u"reminder-switch"_s)->isChecked());
    EXPECT_TRUE(profile.find(u"reminder-switch"_s)->isEnabled());
}

TEST(ReadingReminderPanel, APickedTimeIsChosenUnlessTheUserChangedMeanwhile)
{
    ProfileWindow profile;
    profile.open(QTime(7, 30));
    profile.press(u"reminder-change-time"_s);
    // Two seconds outlast the picker's one, so its answer of 07:30 (7 * 60 + 30 = 450) has
    // arrived.
    runTask(profile.clock, profile.clock.delay(2s));
    profile.settle();
    EXPECT_EQ(profile.storedManualMinute(), 450);
    EXPECT_EQ(profile.label(u"reminder-time"_s), u"Таңдалған уақыт · 07:30");

    ProfileWindow switched;
    switched.open(QTime(7, 30));
    switched.press(u"reminder-change-time"_s);
    // The user changes while the picker is still open, so its answer may be stored neither for the
    // old user nor for the new one.
    switched.panel->setUser(reminderReader(u"b"_s));
    runTask(switched.clock, switched.clock.delay(2s));
    switched.settle();
    EXPECT_FALSE(switched.storedManualMinute(u"a"_s).has_value());
    EXPECT_FALSE(switched.storedManualMinute(u"b"_s).has_value());

    ProfileWindow dismissed;
    dismissed.open(std::nullopt);
    dismissed.press(u"reminder-change-time"_s);
    runTask(dismissed.clock, dismissed.clock.delay(2s));
    EXPECT_FALSE(dismissed.store->getString(u"reading.reminder.v1.a"_s).has_value());
}

TEST(ReadingReminderPanel, SaysWhenPermissionIsRefusedOrAChangeFails)
{
    ProfileWindow profile;
    profile.device->permission = false;
    profile.device->grant = false;
    profile.open();
    // Enabled, but the desktop does not allow notifications: the switch is off.
    EXPECT_FALSE(profile.find<QAbstractButton>(u"reminder-switch"_s)->isChecked());
    profile.press(u"reminder-switch"_s);
    profile.settle();
    EXPECT_EQ(profile.snack(), u"Құрылғы баптауларынан хабарландыруға рұқсат беріңіз.");
    EXPECT_EQ(SnackBarHost::of(&profile.window)->current()->content().duration, 4000ms);
    EXPECT_FALSE(profile.panel->isBusy());

    ProfileWindow failing;
    failing.storeManualMinute(450);
    failing.open();
    // Set only after the preference is stored and the panel is open, since the setup itself needs
    // a working write. The failed change must leave the old 07:30 on the label.
    failing.store->refuseWrites = true;
    failing.press(u"reminder-automatic"_s);
    failing.settle();
    EXPECT_EQ(failing.snack(), u"Еске салуды сақтау сәтсіз. Қайта көріңіз.");
    EXPECT_EQ(failing.label(u"reminder-time"_s), u"Таңдалған уақыт · 07:30");
    EXPECT_FALSE(failing.panel->isBusy());
}

} // namespace
