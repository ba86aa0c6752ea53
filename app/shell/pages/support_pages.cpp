/*
 * Creates the support inbox and the support chat without a parent widget, moving the given context
 * into each, so the caller has to place or delete the returned screen.
 */
#include "app/shell/pages/support_pages.h"

#include "app/screens/support/admin_support_inbox_screen.h"
#include "app/screens/support/support_chat_screen.h"

namespace supportPages {

AdminSupportInboxScreen *makeInbox(SupportScreenContext support)
{
    return new AdminSupportInboxScreen(std::move(support));
}

SupportChatScreen *makeChat(
    SupportScreenContext support, std::optional<QString> ownerId, std::optional<QString> displayName)
{
    return new SupportChatScreen(std::move(support), std::move(ownerId), std::move(displayName));
}

} // namespace supportPages
