#pragma once

#include "app/controllers/support/support_screen_context.h"

#include <QString>
#include <optional>

class QWidget;
struct UserModel;

// The ways into the support screens from elsewhere in the program.
namespace supportEntry {

// The profile's support panel for the signed-in user: it opens the inbox for an administrator, else the user's
// own chat, on the navigator holding the panel.
QWidget *contactPanel(const UserModel &user, SupportScreenContext support);
// What a tapped support notification asks for: an administrator's request without an owner opens the inbox,
// otherwise the chat (with that owner for an administrator, the user's own for a user).
void openRequested(QWidget *context, SupportScreenContext support, std::optional<QString> ownerId);

} // namespace supportEntry
