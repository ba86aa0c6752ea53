/*
 * Checks the support widgets: the contact entry for admins and users, the button that enables
 * notifications, the avatar without a picture and the view shown when loading fails. The table
 * test builds each panel from a fixed unread count and enabled flag, while the fixture test gives
 * one panel a notification service and watches it change after a click. Optional parts are created
 * or left out, so the checks ask whether a child of a given name exists.
 */
#include "app/widgets/support/support_avatar.h"
#include "app/widgets/support/support_contact_panel.h"
#include "app/widgets/support/support_load_failure.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/support_stand_in.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString title(const QWidget &panel)
{
    return panel.findChild<QLabel *>(u"support-contact-title"_s)->text();
}

// Finds hidden children as well, so false means the part does not exist at all.
bool has(const QWidget &panel, const QString &name)
{
    return panel.findChild<QWidget *>(name) != nullptr;
}

TEST(SupportContactPanel, ShowsTheEntryForTheRoleWithTheUnreadCountOrAChevron)
{
    // The enable button needs both an admin and notifications that are off: the user with a reply
    // has them off too and still gets no button.
    const struct {
        const char *name;
        bool admin;
        qint64 unread;
        bool enabled;
        const char16_t *title;
        const char *rowKey;
        bool enableButton;
    } rows[] = {
        {"adminNothingUnread", true, 0, false, u"Хаттар жәшігі", "admin-support-inbox", true},
        {"adminThreeUnread", true, 3, false, u"Хаттар жәшігі", "admin-support-inbox", true},
        {"adminEnabled", true, 0, true, u"Хаттар жәшігі", "admin-support-inbox", false},
        {"userWithReply", false, 1, false, u"Басқарушыға хабарласу", "profile-support-contact", false},
        {"userNothingUnread", false, 0, true, u"Басқарушыға хабарласу", "profile-support-contact", false},
        // A server's count past two digits, 1e18 among them, reads "99+".
        {"userHundredUnread", false, 100, true, u"Басқарушыға хабарласу", "profile-support-contact", false},
        {"userCountOutOfRange", false, 1'000'000'000'000'000'000, true, u"Басқарушыға хабарласу",
            "profile-support-contact", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SupportContactPanel panel(SupportStandIn::user(u"u1"_s, row.admin), {row.unread, row.enabled});
        EXPECT_EQ(title(panel), QString::fromUtf16(row.title));
        EXPECT_TRUE(has(panel, QString::fromLatin1(row.rowKey)));
        // Chevron and badge exclude each other: the chevron at 0, the badge from 1 upwards.
        EXPECT_EQ(has(panel, u"support-contact-chevron"_s), row.unread < 1);
        // 3 is written out, while 100 and 1e18 both read "99+". 1e18 fits a qint64 but not a
        // 32-bit int, so it would also reveal a narrowing on the way.
        if (row.unread >= 1)
            EXPECT_EQ(panel.findChild<QLabel *>(u"support-contact-badge"_s)->text(),
                row.unread > 99 ? u"99+"_s : QString::number(row.unread));
        EXPECT_EQ(has(panel, u"support-enable-notifications"_s), row.enableButton);
    }
}

// Inheriting the helper class lets the test bodies use notifications, localNotifications, user()
// and waitUntil() directly, with a fresh set for each test.
class SupportContactPanelTest : public testing::Test, public SupportStandIn { };

TEST_F(SupportContactPanelTest, TheEnableButtonGoesOnceNotificationsAreEnabledAndATapOpensTheEntry)
{
    const UserModel admin = user(u"u1"_s, true);
    notifications->bindUser(admin);
    int opened = 0;
    SupportContactPanel panel(admin, *notifications, [&opened] { ++opened; });
    auto *enable = panel.findChild<QPushButton *>(u"support-enable-notifications"_s);
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable->text(), u"Хабарландыруды қосу");
    // Set before the click, so the permission is already there when enabling starts.
    localNotifications->permission = true;
    enable->click();
    // Enabling may finish after click() has returned, hence the wait. The button has to be removed
    // from the panel, as hiding it would not satisfy has().
    EXPECT_TRUE(waitUntil([&] { return !has(panel, u"support-enable-notifications"_s); }));
    EXPECT_TRUE(notifications->notificationsEnabled());
    panel.open();
    EXPECT_EQ(opened, 1);
}

TEST(SupportWidgets, TheAvatarFallsBackToTheIconAndTheFailureViewRetriesUnlessBusy)
{
    // No picture is bundled in the test's asset root.
    SupportAvatar avatar(48);
    EXPECT_FALSE(avatar.hasPicture());
    // The size asked for holds without a picture too.
    EXPECT_EQ(avatar.size(), QSize(48, 48));

    int retries = 0;
    SupportLoadFailure idle(
        u"Хат қызметіне қосылу сәтсіз. Қайта көріңіз."_s, [&retries] { ++retries; }, false);
    EXPECT_EQ(
        idle.findChild<QLabel *>(u"support-load-error"_s)->text(), u"Хат қызметіне қосылу сәтсіз. Қайта көріңіз.");
    idle.retryButton()->click();
    EXPECT_EQ(retries, 1);
    SupportLoadFailure busy(
        u"x"_s, [&retries] { ++retries; }, true);
    // A disabled button ignores click(), so no second retry can start while one is running.
    EXPECT_FALSE(busy.retryButton()->isEnabled());
}

} // namespace
