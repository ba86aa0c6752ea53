/*
 * Picks the administrators' inbox or the support chat by the user's role and starts it as a
 * guarded coroutine, for the profile panel and for a tapped notification alike.
 */
#include "app/screens/support/support_entry.h"

#include "app/models/account/user_model.h"
#include "app/screens/support/admin_support_inbox_screen.h"
#include "app/screens/support/support_chat_screen.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/support/support_notification_service.h"
#include "app/widgets/support/support_contact_panel.h"

#include <QPointer>

namespace supportEntry {

QWidget *contactPanel(const UserModel &user, SupportScreenContext support)
{
    auto *panel = new SupportContactPanel(user, *support.notifications, {});
    QPointer<SupportContactPanel> shown = panel;
    const bool admin = user.isAdmin();
    // The role is settled when the panel is made, not at the tap. The handler keeps its own copy
    // of the context, so it can open a screen repeatedly.
    panel->setOpen([shown, admin, support] {
        if (!shown)
            return;
        GlobalErrorHandler::startGuarded(
            admin ? AdminSupportInboxScreen::open(shown, support) : SupportChatScreen::open(shown, support));
    });
    return panel;
}

void openRequested(QWidget *context, SupportScreenContext support, std::optional<QString> ownerId)
{
    const std::optional<UserModel> &user = support.notifications->boundUser();
    const bool admin = user && user->isAdmin();
    if (admin && !ownerId) {
        GlobalErrorHandler::startGuarded(AdminSupportInboxScreen::open(context, std::move(support)));
        return;
    }
    // An owner passed for anyone but an administrator is dropped, also when no user is bound.
    GlobalErrorHandler::startGuarded(
        SupportChatScreen::open(context, std::move(support), admin ? std::move(ownerId) : std::nullopt));
}

} // namespace supportEntry
