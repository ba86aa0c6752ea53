/*
 * Checks which page opens from a tapped notification and from the profile panel, depending on the
 * role of the user and the owner id. Both tests start from a home widget inside a navigator,
 * trigger the opening, let queued work run, and then examine the navigator's current page by its
 * type. Each round closes its page again, so the next one starts from home.
 */
#include "app/screens/support/admin_support_inbox_screen.h"
#include "app/screens/support/support_chat_screen.h"
#include "app/screens/support/support_entry.h"
#include "app/shell/navigator.h"
#include "app/widgets/support/support_contact_panel.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/support_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class SupportEntryTest : public testing::Test, public SupportStandIn {
protected:
    // Member initialisers run before this body, so home already exists when it is added.
    SupportEntryTest() { navigator.addWidget(home); }

    Navigator navigator;
    QWidget *home = new QWidget;
};

TEST_F(SupportEntryTest, ATappedNotificationOpensTheInboxOrTheRightChat)
{
    // The owner id matters only for an administrator: with "u7" the chat of u7 opens, without one
    // the inbox. A user gets their own chat either way, and its ownerId stays empty even when the
    // notification names "u1".
    const struct {
        const char *name;
        bool admin;
        std::optional<QString> owner;
        bool inbox;
        std::optional<QString> chatOwner;
    } rows[] = {
        {"adminWithoutOwner", true, std::nullopt, true, std::nullopt},
        {"adminWithOwner", true, u"u7"_s, false, u"u7"_s},
        {"userWithOwner", false, u"u1"_s, false, std::nullopt},
        {"userWithoutOwner", false, std::nullopt, false, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        notifications->bindUser(user(row.admin ? u"a1"_s : u"u1"_s, row.admin));
        supportEntry::openRequested(home, context(), row.owner);
        // A zero delay gives queued work a turn before the current page is read.
        run(session.clock.delay(std::chrono::milliseconds(0)));
        QWidget *top = navigator.currentWidget();
        if (row.inbox) {
            EXPECT_NE(qobject_cast<AdminSupportInboxScreen *>(top), nullptr);
        } else {
            auto *chat = qobject_cast<SupportChatScreen *>(top);
            ASSERT_NE(chat, nullptr);
            EXPECT_EQ(chat->controller().ownerId(), row.chatOwner);
        }
        Navigator::closePage(top);
        run(session.clock.delay(std::chrono::milliseconds(0)));
    }
}

TEST_F(SupportEntryTest, TheProfilePanelOpensTheInboxForAnAdministratorAndTheChatForAUser)
{
    for (const bool admin : {true, false}) {
        SCOPED_TRACE(admin ? "admin" : "user");
        auto *panel = static_cast<SupportContactPanel *>(supportEntry::contactPanel(user(u"u1"_s, admin), context()));
        // Places the panel in the navigator's widget tree before it is asked to open a page.
        panel->setParent(home);
        panel->open();
        run(session.clock.delay(std::chrono::milliseconds(0)));
        QWidget *top = navigator.currentWidget();
        EXPECT_EQ(qobject_cast<AdminSupportInboxScreen *>(top) != nullptr, admin);
        EXPECT_EQ(qobject_cast<SupportChatScreen *>(top) != nullptr, !admin);
        Navigator::closePage(top);
        run(session.clock.delay(std::chrono::milliseconds(0)));
        // Home outlives the loop, so without this the first panel would remain its child during
        // the second round.
        delete panel;
    }
}

} // namespace
