#pragma once

#include "app/controllers/support/support_screen_context.h"

#include <QString>
#include <optional>

class AdminSupportInboxScreen;
class SupportChatScreen;

// The support pages over the context the home page keeps: an administrator's inbox and a support chat.
namespace supportPages {

AdminSupportInboxScreen *makeInbox(SupportScreenContext support);
SupportChatScreen *makeChat(
    SupportScreenContext support, std::optional<QString> ownerId, std::optional<QString> displayName = {});

} // namespace supportPages
